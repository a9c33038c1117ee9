#pragma once

// Which monitors nobody can see, from a snapshot of the other programs' top-level windows.
// Portable on purpose: the Win32 watcher fills the snapshot, the rule itself is plain geometry
// that the unit tests drive with tables of window sets.

#include <string>
#include <vector>

namespace coverage {

// Screen rectangle in virtual-screen pixels; right and bottom are exclusive. Monitors left of or
// above the primary one have negative coordinates.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    long long area() const;
    ScreenRect intersect(const ScreenRect& other) const;
    bool empty() const { return right <= left || bottom <= top; }
};

enum class WindowState { Normal, Minimized, Maximized, FullScreen };

// What the rule needs to know of one top-level window.
struct WindowInfo {
    ScreenRect rect;
    std::string className;
    WindowState state = WindowState::Normal;
    bool visible = true;
    bool cloaked = false;        // on another virtual desktop, or a suspended store app
    bool layered = false;        // WS_EX_LAYERED
    unsigned char alpha = 255;   // the layered window's constant alpha
    bool colourKeyed = false;    // the layered window has transparent pixels
    bool ownWindow = false;      // the wallpaper's view or its desktop host
};

// The share of a monitor that visible windows together must cover to hide it. A maximized window
// leaves the taskbar showing and still hides the desktop behind it; 95 % counts that as covered.
constexpr double kCoveredShare = 0.95;

// Shell windows that sit over the desktop without hiding the wallpaper: the taskbars, the
// notification overflow, the start and task-view surfaces, and the desktop itself.
bool isShellClass(const std::string& className);

// True when the window can hide anything: shown, not minimized, not cloaked, opaque, and not
// one of the shell's or our own.
bool canCover(const WindowInfo& window);

// The monitor a window belongs to, as Windows' MonitorFromWindow(NEAREST) picks it: the largest
// overlap, else the nearest by distance. -1 for no monitors.
int homeMonitor(const ScreenRect& window, const std::vector<ScreenRect>& monitors);

// Area of the union of rects clipped to bounds.
long long coveredArea(const ScreenRect& bounds, const std::vector<ScreenRect>& rects);

// hidden[i] is true when monitor i cannot be seen: the session is locked; or a full-screen window
// or a window maximized on it belongs to it; or the windows that can cover together cover at
// least kCoveredShare of it.
std::vector<bool> hiddenMonitors(const std::vector<ScreenRect>& monitors, const std::vector<WindowInfo>& windows,
                                 bool sessionLocked);

} // namespace coverage
