#pragma once

// The wallpapers, one row each, in the order of the tray menu: adding a wallpaper is adding a row.
// The wallpaper index of a row is written out, because the menu order is not the index order (the
// Mandelbrot set comes first in its submenu but has the last index).
//
// Portable on purpose: no <windows.h> here. The catalogue reads the shader files from it, the tray
// menu the rest, and native tests all of it.

#include <cstddef>
#include <cstdint>
#include <iterator>

// The tray submenus, in menu order.
enum class WallpaperGroup { CLOUDS, BUBBLES, SETS };

constexpr const wchar_t* menuLabel(WallpaperGroup group)
{
    switch (group) {
    case WallpaperGroup::CLOUDS: return L"&云朵";
    case WallpaperGroup::BUBBLES: return L"&气泡";
    case WallpaperGroup::SETS: return L"&集合";
    }
    return L"";
}

struct Wallpaper {
    int32_t index;           // the wallpaper index: what selectWallpaper is given
    const char* shaderPath;  // the fragment shader file, relative to the resource root
    WallpaperGroup group;    // the submenu that lists it
    const wchar_t* label;    // its menu item; "&" marks the mnemonic
    uint32_t commandId;      // its menu item's command identifier
};

inline constexpr Wallpaper kWallpapers[] = {
    {0, "Shaders/Clouds_2D.fsh", WallpaperGroup::CLOUDS, L"&青铜云", 1000},
    {1, "Shaders/Clouds_3D.fsh", WallpaperGroup::CLOUDS, L"&白银云", 1001},
    {2, "Shaders/Clouds_Max.fsh", WallpaperGroup::CLOUDS, L"&钻石云", 1002},
    {3, "Shaders/Clouds_Prtean.fsh", WallpaperGroup::CLOUDS, L"&王者云", 1003},
    {4, "Shaders/Solid_Bubbles.fsh", WallpaperGroup::BUBBLES, L"&单色气泡", 1004},
    {5, "Shaders/Colourful_Bubbles.fsh", WallpaperGroup::BUBBLES, L"&绚彩气泡", 1005},
    {8, "Shaders/Mandelbrot.fsh", WallpaperGroup::SETS, L"&曼德勃罗", 1006},
    {6, "Shaders/Julia_Traps.fsh", WallpaperGroup::SETS, L"&朱利亚1", 1007},
    {7, "Shaders/Julia_Distance.fsh", WallpaperGroup::SETS, L"&朱利亚2", 1008},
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

constexpr bool commandIdsAreDistinct()
{
    for (std::size_t i = 0; i < std::size(kWallpapers); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (kWallpapers[i].commandId == kWallpapers[j].commandId)
                return false;
    return true;
}

} // namespace wallpapers_detail

static_assert(wallpapers_detail::indicesAreDense(), "each wallpaper index from 0 up is one row");
static_assert(wallpapers_detail::groupsAreContiguous(), "a group's rows must be side by side");
static_assert(wallpapers_detail::commandIdsAreDistinct(), "two rows share a command identifier");
