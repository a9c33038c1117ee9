/*
 * Lists the entries of one directory as wallpapers, afresh on each call, and remembers which could
 * not be shown. list takes an entry's time and size from the file system and compares them with
 * the stored refusals; find searches that same list. A refusal is a path with the time and size it
 * had, so an edited file stops matching without anyone clearing the record. refuse and shown
 * change only these records.
 */
#include "wallpaper/UserWallpapers.h"

#include <algorithm>

#include "platform/FileUtils.h"
#include "wallpaper/Wallpapers.h"

namespace {

char lower(char c)
{
    // ASCII letters only: the other bytes of a UTF-8 name pass unchanged, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// One of the nine's files, by its name in the folder: Windows names ignore case.
bool isOneOfTheNine(const std::string& fileName)
{
    for (const Wallpaper& wallpaper : kWallpapers) {
        const std::string path = wallpaper.shaderPath;
        if (sameIgnoringCase(path.substr(path.rfind('/') + 1), fileName))
            return true;
    }
    return false;
}

std::string withoutExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // Only the last extension goes: "rain.v2.glsl" becomes "rain.v2". A name whose only dot comes
    // first stays whole.
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

} // namespace

bool userWallpaperNameLess(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = lower(a[i]), y = lower(b[i]);
        // Compared as unsigned so that bytes from 128 up sort after ASCII, also where char is
        // signed.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Reached only when the names are equal but for case: "Rain" comes before "rain", so the order
    // does not vary between calls.
    return a < b;
}

void UserWallpapers::setFolder(const std::string& folder, bool besideTheNine)
{
    _folder = folder;
    _besideTheNine = besideTheNine;
}

std::vector<UserWallpaper> UserWallpapers::list() const
{
    std::vector<UserWallpaper> found;
    if (_folder.empty())
        return found;
    const cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    for (const std::string& name : files->listFolder(_folder)) {
        if (name.empty() || name[0] == '.' || (_besideTheNine && isOneOfTheNine(name)))
            continue;
        UserWallpaper wallpaper;
        wallpaper.fileName = name;
        wallpaper.path = inFolder(_folder, name);
        const cocos2d::PathInfo info = files->getPathInfo(wallpaper.path);
        if (!info.exists)
            continue;
        wallpaper.folder = info.directory;
        wallpaper.name = wallpaper.folder ? name : withoutExtension(name);
        wallpaper.modified = info.modified;
        wallpaper.size = info.size;
        // A folder changes when any of its files does.
        if (wallpaper.folder) {
            // One level deep: a subfolder counts with its own time and size, not those of its
            // files. A folder changed at 60 with files changed at 50 and 70 gets 70.
            for (const std::string& inner : files->listFolder(wallpaper.path)) {
                const cocos2d::PathInfo part = files->getPathInfo(inFolder(wallpaper.path, inner));
                wallpaper.modified = std::max(wallpaper.modified, part.modified);
                wallpaper.size += part.size;
            }
        }
        for (const Refusal& refusal : _refusals)
            wallpaper.refused = wallpaper.refused || (refusal.path == wallpaper.path &&
                                                      refusal.modified == wallpaper.modified && refusal.size == wallpaper.size);
        found.push_back(std::move(wallpaper));
    }
    std::sort(found.begin(), found.end(), [](const UserWallpaper& a, const UserWallpaper& b) {
        // Names can tie, as "rain.frag" and "rain.glsl" both give "rain"; the path then decides.
        return userWallpaperNameLess(a.name, b.name) || (a.name == b.name && userWallpaperNameLess(a.path, b.path));
    });
    return found;
}

bool UserWallpapers::find(const std::string& name, UserWallpaper& found) const
{
    // The first match in menu order wins, whether by name or by file name; found is left as it was
    // when nothing matches.
    for (const UserWallpaper& wallpaper : list()) {
        if (wallpaper.name == name || wallpaper.fileName == name) {
            found = wallpaper;
            return true;
        }
    }
    return false;
}

void UserWallpapers::refuse(const UserWallpaper& wallpaper)
{
    // Dropping the older record first leaves at most one per path.
    shown(wallpaper);
    _refusals.push_back(Refusal{wallpaper.path, wallpaper.modified, wallpaper.size});
}

void UserWallpapers::shown(const UserWallpaper& wallpaper)
{
    _refusals.erase(std::remove_if(_refusals.begin(), _refusals.end(),
                                   [&](const Refusal& refusal) { return refusal.path == wallpaper.path; }),
                    _refusals.end());
}
