#pragma once

#include <string>

// Where a user keeps wallpapers of their own: $XDG_DATA_HOME/nimbo-wallpaper/shaders, or
// ~/.local/share/nimbo-wallpaper/shaders when XDG_DATA_HOME is unset or not absolute (as the XDG
// base directory rules have it). Empty when neither can be worked out.
std::string userWallpaperFolder();

// What a word of `nimbo-wallpaper set` names when it is none of the nine: a path (a word with a
// '/', or the name of something in the current folder) made absolute, else a wallpaper of the
// user's folder by its name or file name; empty when it names nothing.
std::string resolveWallpaperWord(const std::string& word);
