#pragma once

// The wallpapers a user keeps beside the nine, in a folder of their own: every file and folder
// in it, except the nine's own files and hidden names, sorted by name. Each tray menu lists them
// (the Windows one in its fourth submenu, the Linux one in "My wallpapers") and the Linux command
// line names them; the folder is read again each time it is asked, so a file saved a moment ago
// is there.
//
// A wallpaper that was chosen and could not be shown is remembered as refused until the file (or
// a file of the folder) changes: a menu shows it greyed meanwhile, so nobody picks it again to
// the same end.

#include <cstdint>
#include <string>
#include <vector>

struct UserWallpaper {
    std::string name;          // the file name without its extension (a folder's whole name): label and CLI name
    std::string fileName;      // as it is in the folder
    std::string path;          // the folder's path and the file name
    bool folder = false;
    std::int64_t modified = 0; // the latest change of the file, or of the folder and its files
    std::uint64_t size = 0;    // of the file, or of the folder's files together
    bool refused = false;      // could not be shown, and has not changed since
};

class UserWallpapers {
public:
    // The folder they are in. besideTheNine: it is the nine's own folder (Resources/Shaders on
    // Windows), whose nine files are not the user's.
    void setFolder(const std::string& folder, bool besideTheNine);
    const std::string& folder() const { return _folder; }

    // Read now. Empty when the folder is not set or cannot be read.
    std::vector<UserWallpaper> list() const;
    // The wallpaper whose name or file name is name, read now; false when there is none.
    bool find(const std::string& name, UserWallpaper& found) const;

    // It could not be shown: refused until it changes. shown: it was, so it is no longer.
    void refuse(const UserWallpaper& wallpaper);
    void shown(const UserWallpaper& wallpaper);

private:
    struct Refusal {
        std::string path;
        std::int64_t modified = 0;
        std::uint64_t size = 0;
    };

    std::string _folder;
    bool _besideTheNine = false;
    std::vector<Refusal> _refusals;
};

// Names in menu order: letters compared without case first, so "apple" comes before "Banana",
// then byte for byte.
bool userWallpaperNameLess(const std::string& a, const std::string& b);
