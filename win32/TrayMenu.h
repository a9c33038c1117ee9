#pragma once

// The tray menu as data: a submenu for each wallpaper group, with its
// wallpapers in the order of the wallpaper table, then a separator and the
// exit item. The labels (the table's) and the command identifiers are what
// the user and the shell see; the wallpaper index is what a choice shows.
//
// Portable on purpose: no <windows.h> here, so a native test can read the table.

#include <cstdint>

#include "wallpaper/Wallpapers.h"

// The menu item of the table's row r has the command identifier 1000 + r:
// 1000 to 1008 for the nine, in menu order.
inline constexpr uint32_t kFirstWallpaperCommand = 1000;

constexpr uint32_t trayCommandId(const Wallpaper& wallpaper)
{
    return kFirstWallpaperCommand + static_cast<uint32_t>(&wallpaper - kWallpapers);
}

// After a separator, the last item of the top menu. 1009 is never used.
inline constexpr uint32_t kTrayExitCommand = 1010;
inline constexpr const wchar_t* kTrayExitLabel = L"&退出";

// The wallpaper whose menu item has this command identifier, or null.
constexpr const Wallpaper* findTrayMenuItem(uint32_t commandId)
{
    const uint32_t row = commandId - kFirstWallpaperCommand;
    return commandId >= kFirstWallpaperCommand && row < static_cast<uint32_t>(kWallpaperCount) ? &kWallpapers[row]
                                                                                             : nullptr;
}

static_assert(!findTrayMenuItem(kTrayExitCommand), "the exit command is no wallpaper's");

// The message the shell sends to the view window for tray icon events
// (WM_USER + 1), and the message that asks the program manager for its
// wallpaper worker window (wParam 0) or tells it we are leaving (wParam 1).
inline constexpr unsigned kTrayCallbackMessage = 0x0401;
inline constexpr unsigned kShellWorkerMessage = 0x052C;
