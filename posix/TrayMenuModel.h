#pragma once

// The tray menu of nimbo-wallpaper, made from the wallpaper catalogue: its groups and rows in
// menu order, then exit. In Chinese where the user's messages are in Chinese, with the labels of
// the Windows menu; in English elsewhere, with the names that `nimbo-wallpaper list` prints.

#include <string>
#include <vector>

#include "tray/Tray.h"
#include "wallpaper/UserWallpapers.h"

// Whether messages should be in Chinese: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty decides, as for every other program's messages; "zh" and "zh_*" are Chinese.
// Null stands for a variable that is not set.
bool prefersChinese(const char* lcAll, const char* lcMessages, const char* lang);
// The same for this process's environment.
bool userPrefersChinese();

TrayMenu wallpaperTrayMenu(bool chinese);
// The user's own wallpapers as the menu lists them: by the names `list` prints, a refused one disabled.
std::vector<TrayOwnRow> ownTrayRows(const std::vector<UserWallpaper>& mine);
