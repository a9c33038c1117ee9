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

// A window over one monitor, under every other window. It is override-redirect: no window manager
// takes it, so it stays where it is put, at the bottom of the root's children. (A managed desktop
// window is not kept there by every manager: i3 floats one over its tiles.) It still says what it
// is, for compositors, pagers and other desktop programs: a desktop window (type DESKTOP, below,
// sticky, on every workspace, in no task bar or pager, undecorated). Its input shape is empty, so
// clicks go through it to the root window and the window manager's menus. Lowered, not mapped yet.
Window createWallpaperWindow(Display* display, const X11Atoms& atoms, const WindowVisual& visual,
                             const coverage::ScreenRect& rect);

// Moves and sizes the window to a monitor's new area.
void placeWallpaperWindow(Display* display, Window window, const coverage::ScreenRect& rect);
