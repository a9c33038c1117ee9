/*
 * Creates one platform-specific file reader on first use and resolves relative resource names
 * against a root folder. Lookup joins root and name, then leaves it to the platform's isFileExist
 * to accept or reject the result.
 */
#include "platform/FileUtils.h"

#if defined(_WIN32)
#include "platform/win32/FileUtilsWin32.h"
#else
#include "platform/linux/FileUtilsLinux.h"
#endif

namespace cocos2d {

FileUtils* FileUtils::getInstance()
{
#if defined(_WIN32)
    static FileUtils* instance = new FileUtilsWin32();
#else
    static FileUtils* instance = new FileUtilsLinux();
#endif
    return instance;
}

void FileUtils::initResourceRoot()
{
    // Calls a pure virtual method, so this has to run once the derived object exists, not from the
    // base constructor.
    _defaultResRootPath = executableFolder() + "Resources/";
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    _defaultResRootPath = path;
    if (!_defaultResRootPath.empty() && _defaultResRootPath.back() != '/')
        _defaultResRootPath += '/';
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    // Only the resource root is searched, never the working directory: the wallpaper may be
    // started from anywhere.
    const std::size_t slash = filename.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : filename.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? filename : filename.substr(slash + 1);
    // A name such as "shaders/" leaves no file part and gives the empty string without touching
    // the disk.
    if (file.empty())
        return std::string();
    std::string candidate = _defaultResRootPath + folder + file;
    return isFileExist(candidate) ? candidate : std::string();
}

} // namespace cocos2d
