#pragma once

#include <string>

// $XDG_RUNTIME_DIR/nimbo-wallpaper/: where the wallpaper of each display keeps its lock and its
// control socket. The folder is refused unless it is this user's alone (mode 0700, not a
// symlink) inside a runtime folder that only this user may write to: whoever else could write
// there could move ours away and put a socket of their own where ours is looked for.

// The folder's path without looking at it; empty with a reason when the runtime folder will not
// do.
std::string runtimeFolderPath(std::string& error);
// The folder, made when asked and missing; empty with a reason when it will not do (a folder
// that does not exist while nothing is to be made gives an empty reason).
std::string runtimeFolder(bool create, std::string& error);

// The display's name as the lock and the socket are named: "wayland-1" from WAYLAND_DISPLAY (its
// last part, as it may be a path), "_0" from DISPLAY=:0; safe as a file name.
std::string displayFileName(const std::string& display);
