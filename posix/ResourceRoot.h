#pragma once

// Points the engine's resource root at the wallpapers' folder: Resources/ beside the program, as
// in a build folder and on Windows, or share/nimbo-wallpaper/ of the prefix it is installed in
// (bin/../share/nimbo-wallpaper/). The first that holds the shaders wins; with neither, the
// default stays, and each wallpaper says that its file cannot be read.
void chooseResourceRoot();
