#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wallpaper/UserWallpapers.h"

// Every index that selectWallpaper was called with, in order (main thread only).
extern std::vector<int32_t> selectedWallpapers;
// What listUserWallpapers gives, how often the menu asked for it, and every path that
// selectUserWallpaper was called with, in order.
extern std::vector<UserWallpaper> userWallpapers;
extern int userWallpaperListings;
extern std::vector<std::string> selectedUserWallpapers;
