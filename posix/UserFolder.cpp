/*
 * Finds the user's wallpaper folder from the environment and turns a typed word into a path, with
 * an empty string for failure throughout.
 */
#include "UserFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "wallpaper/UserWallpapers.h"

std::string userWallpaperFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/nimbo-wallpaper/shaders";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/nimbo-wallpaper/shaders";
    return std::string();
}

std::string resolveWallpaperWord(const std::string& word)
{
    if (word.empty())
        return std::string();
    struct stat info;
    // A word with a '/' is not checked for existence. A plain word that exists in the current
    // folder wins over a wallpaper of that name, and lstat counts even a dangling symlink.
    if (word.find('/') != std::string::npos || lstat(word.c_str(), &info) == 0) {
        if (word[0] == '/')
            return word;
        char here[4096];
        if (!getcwd(here, sizeof here))
            return std::string();
        return std::string(here) + "/" + word;
    }
    UserWallpapers mine;
    mine.setFolder(userWallpaperFolder(), false);
    UserWallpaper found;
    return mine.find(word, found) ? found.path : std::string();
}
