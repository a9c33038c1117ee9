/*
 * Probes two folders for the shader of wallpaper 0 and changes the engine's root only when the
 * second alone has it.
 */
#include "ResourceRoot.h"

#include <string>

#include "platform/FileUtils.h"
#include "wallpaper/WallpaperCatalogue.h"

void chooseResourceRoot()
{
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    const std::string beside = files->getDefaultResourceRootPath();  // ends in "Resources/"
    const std::string probe = wallpaperShaderPath(0);
    if (files->isFileExist(beside + probe))
        return;
    // Swaps the last part: "/opt/bin/Resources/" becomes "/opt/bin/../share/nimbo-wallpaper/".
    const std::string installed = beside.substr(0, beside.size() - std::string("Resources/").size()) +
                                  "../share/nimbo-wallpaper/";
    if (files->isFileExist(installed + probe))
        files->setDefaultResourceRootPath(installed);
}
