#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {

struct PathInfo {
    bool exists = false;
    bool directory = false;
    std::uint64_t size = 0;     // bytes, for a file
    std::int64_t modified = 0;  // when it last changed, in the file system's own units: only compared
};

// Finds and reads the program's resource files. Relative names resolve against the resource root:
// the folder of the executable followed by "Resources/".
class FileUtils {
public:
    static FileUtils* getInstance();
    virtual ~FileUtils() = default;

    // The resource root, computed once from the executable's own path; forward slashes, trailing '/'.
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }
    void setDefaultResourceRootPath(const std::string& path);

    // Root + folder part + file part of filename, when that names an existing file that is not a
    // directory; otherwise the empty string.
    std::string fullPathForFilename(const std::string& filename) const;

    // The whole file, byte for byte (no byte-order mark removed, line endings kept). Empty for an
    // empty path, a file that cannot be opened, an empty file or one of 4 GiB or more.
    virtual std::string getStringFromFile(const std::string& fullPath) const = 0;

    // True when path names an existing file that is not a directory.
    virtual bool isFileExist(const std::string& path) const = 0;

    // What path names, without opening it.
    virtual PathInfo getPathInfo(const std::string& path) const = 0;
    // The whole file, when it holds at most limit bytes: a file that a user names can be anything,
    // so nothing more than limit is ever read. False, with content empty, for a larger file, a
    // directory or one that cannot be opened.
    virtual bool readFileUpTo(const std::string& path, std::size_t limit, std::string& content) const = 0;
    // The names in a folder (not "." and ".."), in no particular order; empty when it cannot be read.
    virtual std::vector<std::string> listFolder(const std::string& path) const = 0;

protected:
    FileUtils() = default;
    // The executable's folder with forward slashes and a trailing '/'.
    virtual std::string executableFolder() const = 0;
    void initResourceRoot();

    std::string _defaultResRootPath;
};

} // namespace cocos2d
