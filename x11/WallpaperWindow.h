#pragma once

#include <X11/Xlib.h>

#include "wallpaper/CoverageRule.h"

struct X11Atoms;

// What a wallpaper window is drawn with: the visual of the EGL configuration and a colormap for it.
struct WindowVisual {
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = None;
};

// A window over one monitor that the window manager keeps under every other window: a desktop
// window (type DESKTOP, below, sticky, on every workspace, out of task bars and pagers) without
// decorations, and with an empty input shape so that clicks go through to the root window and the
// window manager's menus. Not yet mapped.
Window createWallpaperWindow(Display* display, const X11Atoms& atoms, const WindowVisual& visual,
                             const coverage::ScreenRect& rect);

// Empties the window's input shape, so that the pointer never lands on it. Again once the window
// manager has framed the window: a manager that gives its frame the client's input shape
// (openbox) reads that shape only when told it changed.
void passClicksThrough(Display* display, Window window);

// Moves and sizes the window to a monitor's new area.
void placeWallpaperWindow(Display* display, Window window, const coverage::ScreenRect& rect);
