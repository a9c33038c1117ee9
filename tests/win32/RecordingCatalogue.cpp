// Stands in for the wallpaper library in desktop_tests: the menu's effect is
// the list of wallpaper indices it asked for.

#include "RecordingCatalogue.h"

#include "wallpaper/WallpaperCatalogue.h"

std::vector<int32_t> selectedWallpapers;

void selectWallpaper(int32_t index) {
    selectedWallpapers.push_back(index);
}
