// Stands in for the wallpaper library in desktop_tests: the menu's effect is
// the list of wallpaper indices it asked for.

#include "RecordingCatalogue.h"

#include "wallpaper/WallpaperCatalogue.h"

std::vector<int32_t> selectedWallpapers;

std::vector<UserWallpaper> userWallpapers;
int userWallpaperListings = 0;
std::vector<std::string> selectedUserWallpapers;

void selectWallpaper(int32_t index) {
    selectedWallpapers.push_back(index);
}

std::vector<UserWallpaper> listUserWallpapers() {
    ++userWallpaperListings;
    return userWallpapers;
}

void selectUserWallpaper(const UserWallpaper& wallpaper) {
    selectedUserWallpapers.push_back(wallpaper.path);
}
