#pragma once

#include <X11/Xlib.h>

#include <string>

struct X11Atoms;

// The running window manager's name, as EWMH has it say (_NET_WM_NAME on the window that
// _NET_SUPPORTING_WM_CHECK names, which names itself again); empty when no EWMH manager runs.
std::string windowManagerName(Display* display, const X11Atoms& atoms);

// Whether that manager paints override-redirect windows over every managed one, whatever their
// place in the stacking order: mutter and its forks (GNOME Shell, Cinnamon's muffin, Budgie) put
// them in a top layer of their own, so the wallpaper's windows would cover the desktop there.
bool paintsUnmanagedWindowsOnTop(const std::string& windowManager);
