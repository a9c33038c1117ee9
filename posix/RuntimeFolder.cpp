/*
 * Vets a per-user folder in two stages: the parent named by the environment first, then the folder
 * inside it, made on request. Failure is an empty return value, and error is written only then, so
 * callers test the returned string. Turning a display's name into a file name is plain text work
 * beside that.
 */
#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string runtimeFolderPath(std::string& error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        error = "XDG_RUNTIME_DIR is not set to a folder";
        return std::string();
    }
    const std::string named = std::string("XDG_RUNTIME_DIR ") + runtime;
    struct stat st;
    if (stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = named + " is not a folder";
        return std::string();
    }
    if (st.st_uid != geteuid()) {
        error = named + " belongs to another user";
        return std::string();
    }
    // 022 is the write bit of group and others: 0755 passes, 0775 does not.
    if ((st.st_mode & 022) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        error = named + " is writable by other users (mode " + mode + "): it must be this user's alone";
        return std::string();
    }
    return std::string(runtime) + "/nimbo-wallpaper";
}

std::string runtimeFolder(bool create, std::string& error)
{
    const std::string dir = runtimeFolderPath(error);
    if (dir.empty())
        return dir;
    // A folder that is already there is no failure here; its type, owner and mode are checked
    // below.
    if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return std::string();
    }
    struct stat st;
    // lstat looks at a symlink itself, which then fails the S_ISDIR test.
    if (lstat(dir.c_str(), &st) != 0) {
        error = create ? dir + ": " + std::strerror(errno) : std::string();
        return std::string();
    }
    // Someone else's folder, or one that others may write to, could hold a socket that is not
    // our wallpaper's.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        error = dir + " is not a private folder of this user";
        return std::string();
    }
    return dir;
}

std::string displayFileName(const std::string& display)
{
    // Without a '/', rfind gives npos, and npos + 1 wraps to 0: the whole name is kept.
    std::string name = display.substr(display.rfind('/') + 1);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain)
            c = '_';
    }
    // An empty name becomes "_" and ".." becomes "_..", so neither names a folder.
    return name.empty() || name[0] == '.' ? "_" + name : name;
}
