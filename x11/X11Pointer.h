#pragma once

// The left button on the desktop, for the wallpaper under every window: the wallpaper's windows
// have an empty input shape, so a click on the desktop goes to the root window and the window
// manager's menus as ever. The wallpaper hears it beside them, from XInput 2's raw button events
// on the root, which every client may select and no client grabs; a press whose pointer is on
// the root itself (no window under it) goes to the monitor it is on, with its drag, as iMouse.
//
// Raw motion is asked for only while a press is going: while no button is down the mouse costs
// nothing.

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "X11Monitor.h"

class WallpaperSession;

class X11Pointer {
public:
    // False when the server has no XInput 2.2, with nothing selected: the wallpaper runs on
    // without the mouse.
    bool start(Display* display);

    // True when the event was XInput's (handled or not).
    bool handle(XEvent& event, const std::vector<std::unique_ptr<X11Monitor>>& monitors, WallpaperSession& session);
    // A monitor goes: a press on it ends.
    void forget(const X11Monitor& monitor);

private:
    void select(bool motion);
    void press(const std::vector<std::unique_ptr<X11Monitor>>& monitors, WallpaperSession& session);
    void drag(bool release, WallpaperSession& session);

    Display* _display = nullptr;
    int _opcode = -1;
    MonitorId _pressed = 0;  // the monitor a press went to, until its release
    coverage::ScreenRect _pressedArea{};
};
