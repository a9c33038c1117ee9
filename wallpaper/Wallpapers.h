#pragma once

// The wallpapers, one row each, in the order of the tray menu: adding a wallpaper is adding a row.
// The wallpaper index of a row is written out, because the menu order is not the index order (the
// Mandelbrot set comes first in its submenu but has the last index).
//
// Portable on purpose: no <windows.h> here. The catalogue reads the shader files from it, the tray
// menus the rest (the Windows one gives each row its command identifier, by its place in the
// table), and native tests all of it. The labels are UTF-8, for every system's menus; the Windows
// tray makes them UTF-16.

#include <cstddef>
#include <cstdint>
#include <iterator>

// The tray submenus, in menu order.
enum class WallpaperGroup { CLOUDS, BUBBLES, SETS };

constexpr const char* menuLabel(WallpaperGroup group)
{
    switch (group) {
    case WallpaperGroup::CLOUDS: return "&云朵";
    case WallpaperGroup::BUBBLES: return "&气泡";
    case WallpaperGroup::SETS: return "&集合";
    }
    return "";
}

// The tray's own texts, beside the wallpapers': its exit item and the icon's tooltip ("壁纸":
// wallpaper). UTF-8, for the Windows menu and the Linux tray alike.
inline constexpr const char* kTrayExitLabel = "&退出";
inline constexpr const char* kTrayTip = "Nimbo壁纸";
// The submenu of the user's own wallpapers, after the three: only there when there are some.
inline constexpr const char* kUserWallpapersLabel = "我的壁纸";

struct Wallpaper {
    int32_t index;           // the wallpaper index: what selectWallpaper is given
    const char* shaderPath;  // the fragment shader file, relative to the resource root
    WallpaperGroup group;    // the submenu that lists it
    const char* label;       // its menu item, UTF-8; "&" marks the mnemonic
};

inline constexpr Wallpaper kWallpapers[] = {
    {0, "Shaders/Clouds_2D.fsh", WallpaperGroup::CLOUDS, "&青铜云"},
    {1, "Shaders/Clouds_3D.fsh", WallpaperGroup::CLOUDS, "&白银云"},
    {2, "Shaders/Clouds_Max.fsh", WallpaperGroup::CLOUDS, "&钻石云"},
    {3, "Shaders/Clouds_Prtean.fsh", WallpaperGroup::CLOUDS, "&王者云"},
    {4, "Shaders/Solid_Bubbles.fsh", WallpaperGroup::BUBBLES, "&单色气泡"},
    {5, "Shaders/Colourful_Bubbles.fsh", WallpaperGroup::BUBBLES, "&绚彩气泡"},
    {8, "Shaders/Mandelbrot.fsh", WallpaperGroup::SETS, "&曼德勃罗"},
    {6, "Shaders/Julia_Traps.fsh", WallpaperGroup::SETS, "&朱利亚1"},
    {7, "Shaders/Julia_Distance.fsh", WallpaperGroup::SETS, "&朱利亚2"},
};

inline constexpr int32_t kWallpaperCount = static_cast<int32_t>(std::size(kWallpapers));

namespace wallpapers_detail {

// Every index from 0 to kWallpaperCount - 1 exactly once, so that an index names one row.
constexpr bool indicesAreDense()
{
    for (int32_t index = 0; index < kWallpaperCount; ++index) {
        int rows = 0;
        for (const Wallpaper& w : kWallpapers)
            rows += w.index == index ? 1 : 0;
        if (rows != 1)
            return false;
    }
    return true;
}

// A group's rows side by side, so that each group is one submenu.
constexpr bool groupsAreContiguous()
{
    for (std::size_t i = 1; i < std::size(kWallpapers); ++i)
        if (kWallpapers[i].group != kWallpapers[i - 1].group)
            for (std::size_t j = 0; j + 1 < i; ++j)
                if (kWallpapers[j].group == kWallpapers[i].group)
                    return false;
    return true;
}

} // namespace wallpapers_detail

static_assert(wallpapers_detail::indicesAreDense(), "each wallpaper index from 0 up is one row");
static_assert(wallpapers_detail::groupsAreContiguous(), "a group's rows must be side by side");
