#pragma once

#include <string>
#include <vector>

namespace shadertool {

// One monitor of a desktop, in virtual-screen pixels (y down; left of or above the primary
// monitor is negative), as "WxH+X+Y".
struct MonitorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// "1920x1080+0+0,1280x1024+1920+0"; offsets may be negative ("+-1280+0" or "-1280+0").
// False for anything else, for sizes out of the offscreen range, and for an empty list.
bool parseMonitors(const std::string& text, std::vector<MonitorRect>& monitors);
std::string formatMonitor(const MonitorRect& monitor);

// The desktop's bounding box.
MonitorRect boundingBox(const std::vector<MonitorRect>& monitors);

// Places each monitor's picture (RGBA, bottom row first, monitor-sized) in a picture of the
// bounding box (bottom row first), opaque black where no monitor is.
std::vector<unsigned char> composeDesktop(const std::vector<MonitorRect>& monitors,
                                          const std::vector<std::vector<unsigned char>>& pictures);

} // namespace shadertool
