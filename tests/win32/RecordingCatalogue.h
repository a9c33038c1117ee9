#pragma once

#include <cstdint>
#include <vector>

// Every index that selectWallpaper was called with, in order (main thread only).
extern std::vector<int32_t> selectedWallpapers;
