#pragma once

#include <cstdint>
#include <vector>

#include "wallpaper/UserWallpapers.h"
#include "wallpaper/Wallpapers.h"

// The fragment shader file of a wallpaper index, relative to the resource root; null outside 0..8.
const char* wallpaperShaderPath(int32_t index);

namespace cocos2d {
class Scene;
}

// A fresh, autoreleased scene with the wallpaper of this index, alone in it; null outside 0..8 or
// without memory.
cocos2d::Scene* createWallpaperScene(int32_t index);

// Shows the wallpaper with this index on every monitor of the Director's session, each in a fresh
// scene that replaces the one shown there (on the Director's own view, its running scene); with
// no session, on the Director's own view. Indices outside 0..8 are ignored. Main thread only.
void selectWallpaper(int32_t index);

// The user's own wallpapers of the Director's session, as a tray menu lists them: read now, by
// name, each marked refused where it could not be shown and has not changed since. Empty with no
// session.
std::vector<UserWallpaper> listUserWallpapers();
// Shows one of them on every monitor, as selectWallpaper shows one of the nine. One that cannot
// be shown changes nothing on screen and is refused until it changes.
void selectUserWallpaper(const UserWallpaper& wallpaper);
