#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "wallpaper/CoverageRule.h"

// One monitor as RandR 1.5 lists it: the area the user gave it (`xrandr --setmonitor`) or the
// one its output's CRTC has, in root window pixels.
struct MonitorArea {
    std::string name;  // "HDMI-1", or the name given with --setmonitor
    coverage::ScreenRect rect;
};

// The active monitors, in the order the server lists them.
std::vector<MonitorArea> readMonitors(Display* display);
