#pragma once

// The tray menu as data: a submenu for each wallpaper group, with its
// wallpapers in the order of the wallpaper table, then a separator and the
// exit item. The labels (the table's) and the command identifiers are what
// the user and the shell see; the wallpaper index is what a choice shows.
//
// Portable on purpose: no <windows.h> here, so a native test can read the table.

#include <cstddef>
#include <cstdint>
#include <string>

#include "wallpaper/Wallpapers.h"

// The menu item of the table's row r has the command identifier 1000 + r:
// 1000 to 1008 for the nine, in menu order.
inline constexpr uint32_t kFirstWallpaperCommand = 1000;

constexpr uint32_t trayCommandId(const Wallpaper& wallpaper)
{
    return kFirstWallpaperCommand + static_cast<uint32_t>(&wallpaper - kWallpapers);
}

// The user's own wallpapers, in the fourth submenu, in the order of their list: 1100 on. The list
// is read when the menu opens; an identifier means the wallpaper at its place in that list.
inline constexpr uint32_t kFirstUserWallpaperCommand = 1100;
inline constexpr std::size_t kMaxUserWallpaperItems = 500;

// The place in the list of the user's wallpaper with this command identifier, or -1.
constexpr int userWallpaperItem(uint32_t commandId, std::size_t listed)
{
    const uint32_t place = commandId - kFirstUserWallpaperCommand;
    return commandId >= kFirstUserWallpaperCommand && place < listed && place < kMaxUserWallpaperItems
               ? static_cast<int>(place)
               : -1;
}

static_assert(userWallpaperItem(kFirstUserWallpaperCommand - 1, 10) < 0, "the nine and exit are no user's");

// A user's wallpaper's name as a menu label: an '&' there is a character, not a mnemonic.
inline std::string userWallpaperMenuLabel(const std::string& name)
{
    std::string label;
    for (char c : name) {
        label += c;
        if (c == '&')
            label += '&';
    }
    return label;
}

// After a separator, the last item of the top menu. 1009 is never used.
inline constexpr uint32_t kTrayExitCommand = 1010;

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
