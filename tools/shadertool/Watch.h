#pragma once

#include <string>

namespace shadertool {

struct WatchOptions {
    std::string file;
    int width = 960;   // window, in pixels
    int height = 640;
    long maxFrames = -1;        // stop after this many frames; -1: until the window closes
    int exitAfterRebuilds = -1; // stop after this many rebuilds (good or not); -1: never
    std::string snapshot;       // after each build, the next frame is written here as a PNG
};

// A preview window that draws the shader live, as the wallpaper does, and rebuilds it whenever
// the file's content changes (polled every 250 ms). A broken save prints its errors and leaves the
// last good program on screen. Prints one status line per build, for people and scripts alike:
// "built ok", "build failed", "rebuilt ok", "rebuild failed, keeping last good program" or
// "rebuild failed, nothing good to keep". Returns 0 when the last build was good, 1 when it was
// not, 2 when the file or the window cannot be had.
int runWatch(const WatchOptions& options);

} // namespace shadertool
