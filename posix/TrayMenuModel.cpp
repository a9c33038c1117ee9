#include "TrayMenuModel.h"

#include <cstdlib>
#include <string_view>

#include "control/ControlProtocol.h"
#include "desktop/TrayMenu.h"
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
    return name.substr(0, 2) == "zh" && (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

bool userPrefersChinese()
{
    return prefersChinese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string utf8(const wchar_t* text)
{
    std::string out;
    for (; *text; ++text) {
        const auto c = static_cast<uint32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TrayMenu wallpaperTrayMenu(bool chinese)
{
    TrayMenu menu;
    menu.title = chinese ? utf8(kTrayTip) : "Nimbo Wallpaper";
    menu.iconName = "nimbo-wallpaper";
    menu.exitLabel = chinese ? utf8(kTrayExitLabel) : "&Exit";
    // A group's rows sit side by side in the catalogue: a row of another group opens its submenu.
    const Wallpaper* previous = nullptr;
    for (const Wallpaper& wallpaper : kWallpapers) {
        if (!previous || previous->group != wallpaper.group)
            menu.groups.push_back({chinese ? utf8(menuLabel(wallpaper.group)) : englishLabel(wallpaper.group), {}});
        previous = &wallpaper;
        menu.groups.back().rows.push_back(
            {chinese ? utf8(wallpaper.label) : wallpaperName(wallpaper.index), wallpaper.index});
    }
    return menu;
}
