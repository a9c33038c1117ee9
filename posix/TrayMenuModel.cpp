/*
 * Builds plain menu data for the tray, with no bus or session involved. The language is settled
 * first from the locale variables, then picks between two sets of labels over the same catalogue
 * rows. The user's own wallpapers are turned into rows separately, from a list the caller holds.
 */
#include "TrayMenuModel.h"

#include <cstdlib>
#include <string_view>

#include "control/ControlProtocol.h"
#include "wallpaper/Wallpapers.h"

namespace {

const char* englishLabel(WallpaperGroup group)
{
    switch (group) {
    case WallpaperGroup::CLOUDS: return "&Clouds";
    case WallpaperGroup::BUBBLES: return "&Bubbles";
    case WallpaperGroup::SETS: return "&Sets";
    }
    return "";
}

const char* setOrNull(const char* value)
{
    return value && *value ? value : nullptr;
}

} // namespace

bool prefersChinese(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* locale = setOrNull(lcAll);
    if (!locale)
        locale = setOrNull(lcMessages);
    if (!locale)
        locale = setOrNull(lang);
    if (!locale)
        return false;
    const std::string_view name(locale);
    // "zh", "zh_TW" and "zh.UTF-8" pass, "zha" does not. The size is tested before name[2] is
    // read.
    return name.substr(0, 2) == "zh" && (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

bool userPrefersChinese()
{
    return prefersChinese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

TrayMenu wallpaperTrayMenu(bool chinese)
{
    TrayMenu menu;
    menu.title = chinese ? kTrayTip : "Nimbo Wallpaper";
    menu.iconName = "nimbo-wallpaper";
    menu.exitLabel = chinese ? kTrayExitLabel : "&Exit";
    menu.ownLabel = chinese ? kUserWallpapersLabel : "&My wallpapers";
    // A group's rows sit side by side in the catalogue: a row of another group opens its submenu.
    const Wallpaper* previous = nullptr;
    for (const Wallpaper& wallpaper : kWallpapers) {
        // The first row always opens a group, so groups.back() below has something to return.
        if (!previous || previous->group != wallpaper.group)
            menu.groups.push_back({chinese ? menuLabel(wallpaper.group) : englishLabel(wallpaper.group), {}});
        previous = &wallpaper;
        menu.groups.back().rows.push_back(
            {chinese ? wallpaper.label : wallpaperName(wallpaper.index), wallpaper.index});
    }
    return menu;
}

// Keeps one row for each entry, in the same order, refused ones included: WallpaperLoop uses a
// row's place as an index into the list it passed here.
std::vector<TrayOwnRow> ownTrayRows(const std::vector<UserWallpaper>& mine)
{
    std::vector<TrayOwnRow> rows;
    rows.reserve(mine.size());
    for (const UserWallpaper& wallpaper : mine)
        rows.push_back(TrayOwnRow{wallpaper.name, !wallpaper.refused});
    return rows;
}
