#pragma once

#include <cstdint>

#include "wallpaper/Wallpapers.h"

// The fragment shader file of a wallpaper index, relative to the resource root; null outside 0..8.
const char* wallpaperShaderPath(int32_t index);

namespace cocos2d {
class Scene;
}

// A fresh, autoreleased scene with the wallpaper of this index, for one monitor of its own
// (SurfaceSet::setScene); null outside 0..8 or without memory.
cocos2d::Scene* createWallpaperScene(int32_t index);

// Shows the wallpaper with this index in a fresh scene that replaces the running one.
// Indices outside 0..8 are ignored. Main thread only.
void selectWallpaper(int32_t index);

// The index that selectWallpaper last put on stage, -1 before the first: what a view made again
// shows.
int32_t selectedWallpaperIndex();
