#pragma once

// Asks the shell to paint the user's own wallpaper again, once our view is
// gone: without it the last frame of the view can stay on the desktop.
void repaintUserWallpaper();
