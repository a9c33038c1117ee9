/*
 * Copies the server's active monitor list into plain names and rectangles, so nothing allocated by
 * Xlib outlives the call.
 */
#include "RandrMonitors.h"

#include <X11/extensions/Xrandr.h>

std::vector<MonitorArea> readMonitors(Display* display)
{
    std::vector<MonitorArea> areas;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        if (m.width <= 0 || m.height <= 0)
            continue;
        char* name = XGetAtomName(display, m.name);
        // Right and bottom are exclusive: x 1920 with width 1920 gives 1920 to 3840.
        areas.push_back(MonitorArea{name ? name : "", {m.x, m.y, m.x + m.width, m.y + m.height}});
        if (name)
            XFree(name);
    }
    if (monitors)
        XRRFreeMonitors(monitors);
    return areas;
}
