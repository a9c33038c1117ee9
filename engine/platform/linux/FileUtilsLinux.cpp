#include "platform/linux/FileUtilsLinux.h"

#include <cerrno>
#include <cstdint>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cocos2d {

namespace {

constexpr std::uint64_t readLimit = 4ull << 30;  // 4 GiB, as on Windows

} // namespace

FileUtilsLinux::FileUtilsLinux()
{
    initResourceRoot();
}

std::string FileUtilsLinux::executableFolder() const
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", &path[0], path.size());
        if (n < 0)
            return std::string();
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Only regular files: opening a named pipe waits for a writer, and a device may never end.
bool FileUtilsLinux::isFileExist(const std::string& path) const
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FileUtilsLinux::getStringFromFile(const std::string& fullPath) const
{
    if (fullPath.empty())
        return std::string();
    // Without blocking, so that whatever the path has become since it was looked up (a named
    // pipe with no writer) cannot hold the open; only a regular file is then read.
    const int fd = open(fullPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::string();

    std::string content;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uint64_t>(info.st_size) < readLimit) {
        content.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = read(fd, &content[done], content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // A file that shrank while being read gives what was there.
        content.resize(done);
    }
    close(fd);
    return content;
}

PathInfo FileUtilsLinux::getPathInfo(const std::string& path) const
{
    PathInfo result;
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return result;
    result.exists = true;
    result.directory = S_ISDIR(info.st_mode);
    result.size = result.directory ? 0 : static_cast<std::uint64_t>(info.st_size);
    result.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return result;
}

std::vector<std::string> FileUtilsLinux::listFolder(const std::string& path) const
{
    std::vector<std::string> names;
    DIR* folder = path.empty() ? nullptr : opendir(path.c_str());
    if (!folder)
        return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    return names;
}

bool FileUtilsLinux::readFileUpTo(const std::string& path, std::size_t limit, std::string& content) const
{
    content.clear();
    if (path.empty())
        return false;
    // As getStringFromFile: a named pipe must not hold the open.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit;
    if (ok) {
        // One byte more than the limit shows a file that grew since fstat.
        content.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = read(fd, &content[done], content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        content.resize(done);
        ok = ok && done <= limit;
    }
    close(fd);
    if (!ok)
        content.clear();
    return ok;
}

} // namespace cocos2d
