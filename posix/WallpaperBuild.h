#pragma once

#include <cstdint>
#include <string>

namespace cocos2d {
class Scene;
}

// A wallpaper's scene for one output, built from its shader file, or null with the one line that
// says why it cannot be shown. The Windows program shows a broken file as a black wallpaper and
// says nothing; this one tells its user, in the form nimbo-shader uses:
//     /usr/share/nimbo-wallpaper/Shaders/Mandelbrot.fsh: error: cannot read: Permission denied
//     /usr/share/nimbo-wallpaper/Shaders/Mandelbrot.fsh:12:5: error: syntax error, unexpected '}'
// (the driver's first error). The file is looked at before the engine reads it, so a folder, a
// named pipe or an unreadable file is named as what it is. Needs the GL context current.
cocos2d::Scene* buildWallpaperScene(int32_t wallpaper, std::string& problem);

// The same for a wallpaper a user brings, a file of any dialect or a folder: null with its first
// error, in its file's own lines through the dialect's wrapper, when it cannot be shown.
cocos2d::Scene* buildFileWallpaperScene(const std::string& path, std::string& problem);
