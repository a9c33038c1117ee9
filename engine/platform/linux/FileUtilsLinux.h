/*
 * Implements FileUtils on POSIX calls; failures come back as empty, default or false results, not
 * as exceptions of its own.
 */
#pragma once

#include "platform/FileUtils.h"

namespace cocos2d {

class FileUtilsLinux final : public FileUtils {
public:
    FileUtilsLinux();
    std::string getStringFromFile(const std::string& fullPath) const override;
    bool isFileExist(const std::string& path) const override;
    PathInfo getPathInfo(const std::string& path) const override;
    bool readFileUpTo(const std::string& path, std::size_t limit, std::string& content) const override;
    std::vector<std::string> listFolder(const std::string& path) const override;

protected:
    // Ends in a slash; empty when the executable's link cannot be read.
    std::string executableFolder() const override;
};

} // namespace cocos2d
