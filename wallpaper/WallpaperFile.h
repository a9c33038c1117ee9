#pragma once

// A wallpaper a user brings, made into a scene to show: a shader file in any dialect, or a
// wallpaper folder. Unlike the nine, which show black when their file does not build, a user's
// wallpaper that cannot be shown gives no scene, and its first error instead, in its file's own
// lines, so that whoever asked can keep the running wallpaper and say why (the Linux program's
// one line, the Windows menu's greyed entry).

#include <string>

#include "wallpaper/ShaderDiagnostics.h"

namespace cocos2d {
class Scene;
}

// An autoreleased scene with the wallpaper alone in it (a ShaderNode for a file of our own
// dialect, a PassNode for the others and for folders), or null with the problem. Needs a GL
// context of the share group the scene is drawn in.
cocos2d::Scene* createFileWallpaperScene(const std::string& path, Diagnostic& problem);

// What list says of a wallpaper file or folder in one word: "ours", "shadertoy", "book-of-shaders",
// "glsl-sandbox", "folder" (a wallpaper folder), or "unreadable" for what is no shader text at all.
const char* wallpaperDialectWord(const std::string& path);
