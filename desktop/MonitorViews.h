#pragma once

// A view window per monitor, each placed on its monitor inside the desktop host.
//
// The shell's wallpaper host spans the virtual screen, so one view maximized in it stretches one
// picture over every monitor. With two or more monitors each gets a view of its own, the first
// being the program's view and the others windows whose GL contexts share its programs; each is
// given the first view's place in the host (DesktopEmbedder::placeInHost: in the newer tree right
// below the icon view, layered, never activated) and put at its monitor's rectangle mapped into the
// host's client area (screen coordinates less the virtual screen's origin, which is negative when a
// monitor lies left of or above the primary one). Without a host the views stay top-level, at the
// monitors' screen rectangles. After a display change the views are made again to match the
// monitors.

#include <windows.h>

#include <vector>

#include "desktop/CoverageRule.h"

class DesktopEmbedder;
class SurfaceSet;
namespace cocos2d {
class GLViewImpl;
}

class MonitorViews {
public:
    MonitorViews(SurfaceSet& surfaces, DesktopEmbedder& embedder, cocos2d::GLViewImpl* firstView);

    // Places a view on every monitor. Returns false and changes nothing while there is a single
    // monitor and nothing was laid out before: the first view is then maximized as ever.
    bool layOut();
    bool isPerMonitor() const { return _perMonitor; }
    // After the first view was made again (the shell restarted) and the surfaces hold it alone:
    // the last layout is forgotten, and the next layOut makes the other monitors' views again
    // beside it, once the first is back in a host (or shown top-level).
    void restart(cocos2d::GLViewImpl* firstView);

    // Surface i shows monitor i of the last layout; with a single view, it is hidden when every
    // monitor it lies on is.
    void applyCoverage(const std::vector<coverage::ScreenRect>& monitors, const std::vector<bool>& hidden);

private:
    void place(HWND window, HWND host, const coverage::ScreenRect& monitor);

    SurfaceSet& _surfaces;
    DesktopEmbedder& _embedder;
    cocos2d::GLViewImpl* _firstView;
    std::vector<coverage::ScreenRect> _monitors;  // of surface i, in the last layout
    bool _perMonitor = false;
};
