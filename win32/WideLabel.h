#pragma once

// A text of the wallpaper table (UTF-8) in the UTF-16 that the wide Win32 calls take: the menu's
// labels and the tray icon's tooltip.

#include <windows.h>

#include <iterator>
#include <string>

struct WideLabel {
    explicit WideLabel(const char* utf8)
    {
        if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, text, static_cast<int>(std::size(text))))
            text[0] = L'\0';
    }
    wchar_t text[64];
};

// Any UTF-8 text, of any length: the names of the user's own wallpapers.
inline std::wstring wideText(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0], length);
    return text;
}
