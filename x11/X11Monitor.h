#pragma once

#include <X11/Xlib.h>
#include <EGL/egl.h>

#include <string>

#include "wallpaper/CoverageRule.h"
#include "wallpaper/WallpaperSession.h"

// One RandR monitor and the wallpaper window over it; the session holds its view. Owned by
// X11Desktop; the X and EGL handles stay behind its seam.
struct X11Monitor {
    MonitorId id = 0;           // the session's
    std::string name;           // RandR's name for it
    coverage::ScreenRect area;  // where the monitor is, in root pixels
    int width = 0;              // the window's size, as the server last configured it
    int height = 0;
    bool covered = false;       // other windows hide the monitor

    Window window = None;
    EGLSurface eglSurface = EGL_NO_SURFACE;
};
