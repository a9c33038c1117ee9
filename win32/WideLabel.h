#pragma once

// A text of the wallpaper table (UTF-8) in the UTF-16 that the wide Win32 calls take: the menu's
// labels and the tray icon's tooltip.

#include <windows.h>

#include <iterator>

struct WideLabel {
    explicit WideLabel(const char* utf8)
    {
        if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text, static_cast<int>(std::size(text))))
            text[0] = L'\0';
    }
    wchar_t text[64];
};
