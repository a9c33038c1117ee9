#pragma once

#include <X11/Xlib.h>

// The atoms the backend speaks, interned in one round trip when it connects and then read as
// plain fields, so that no event handler asks the server for a name.
struct X11Atoms {
    Atom wmState = None;  // WM_STATE: the window manager's record of a client window (ICCCM)
    Atom netWmWindowType = None;
    Atom netWmWindowTypeDesktop = None;
    Atom netWmState = None;
    Atom netWmStateBelow = None;
    Atom netWmStateSticky = None;
    Atom netWmStateSkipTaskbar = None;
    Atom netWmStateSkipPager = None;
    Atom netWmStateFullscreen = None;
    Atom netWmStateMaximizedVert = None;
    Atom netWmStateMaximizedHorz = None;
    Atom netWmStateHidden = None;
    Atom netWmDesktop = None;
    Atom netWmWindowOpacity = None;
    Atom netClientList = None;
    Atom netSupportingWmCheck = None;
    Atom netWmName = None;
    Atom utf8String = None;
    Atom motifWmHints = None;

    // False when the server refused.
    bool intern(Display* display);
};
