#pragma once

// The tray menu as data: three submenus of wallpapers, then a separator and
// the exit item. The labels and command identifiers are what the user and the
// shell see; the wallpaper index is what a choice shows. The menu order is not
// the index order (the Mandelbrot set comes first in its submenu).
//
// Portable on purpose: no <windows.h> here, so a native test can read the table.

#include <cstddef>
#include <cstdint>
#include <iterator>

struct TrayMenuItem {
    uint32_t commandId;
    const wchar_t* label;
    int32_t wallpaperIndex;
};

struct TrayMenuGroup {
    const wchar_t* label;
    const TrayMenuItem* items;
    size_t itemCount;
};

namespace tray_menu_detail {
inline constexpr TrayMenuItem kClouds[] = {
    {1000, L"&青铜云", 0},
    {1001, L"&白银云", 1},
    {1002, L"&钻石云", 2},
    {1003, L"&王者云", 3},
};
inline constexpr TrayMenuItem kBubbles[] = {
    {1004, L"&单色气泡", 4},
    {1005, L"&绚彩气泡", 5},
};
inline constexpr TrayMenuItem kSets[] = {
    {1006, L"&曼德勃罗", 8},
    {1007, L"&朱利亚1", 6},
    {1008, L"&朱利亚2", 7},
};
}  // namespace tray_menu_detail

inline constexpr TrayMenuGroup kTrayMenuGroups[] = {
    {L"&云朵", tray_menu_detail::kClouds, std::size(tray_menu_detail::kClouds)},
    {L"&气泡", tray_menu_detail::kBubbles, std::size(tray_menu_detail::kBubbles)},
    {L"&集合", tray_menu_detail::kSets, std::size(tray_menu_detail::kSets)},
};

// After a separator, the last item of the top menu. 1009 is never used.
inline constexpr uint32_t kTrayExitCommand = 1010;
inline constexpr const wchar_t* kTrayExitLabel = L"&退出";

// The wallpaper item with this command identifier, or null.
inline const TrayMenuItem* findTrayMenuItem(uint32_t commandId) {
    for (const TrayMenuGroup& group : kTrayMenuGroups)
        for (size_t i = 0; i < group.itemCount; ++i)
            if (group.items[i].commandId == commandId) return &group.items[i];
    return nullptr;
}

// The message the shell sends to the view window for tray icon events
// (WM_USER + 1), and the message that asks the program manager for its
// wallpaper worker window (wParam 0) or tells it we are leaving (wParam 1).
inline constexpr unsigned kTrayCallbackMessage = 0x0401;
inline constexpr unsigned kShellWorkerMessage = 0x052C;
