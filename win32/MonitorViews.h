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

#include "wallpaper/CoverageRule.h"
#include "wallpaper/WallpaperSession.h"

class DesktopEmbedder;
namespace cocos2d {
class GLViewImpl;
}

class MonitorViews {
public:
    // firstView becomes the session's first monitor.
    MonitorViews(WallpaperSession& session, DesktopEmbedder& embedder, cocos2d::GLViewImpl* firstView);

    // Places a view on every monitor. Returns false and changes nothing while there is a single
    // monitor and nothing was laid out before: the first view is then maximized as ever.
    bool layOut();
    bool isPerMonitor() const { return _perMonitor; }
    // After the first view was made again (the shell restarted): the session holds it alone, the
    // last layout is forgotten, and the next layOut makes the other monitors' views again beside
    // it, once the first is back in a host (or shown top-level).
    void restart(cocos2d::GLViewImpl* firstView);

    // The session's monitor of the first view.
    MonitorId firstMonitor() const { return _views.empty() ? 0 : _views.front().id; }

    // Each view is covered when its monitor of the last layout is; with a single view, when every
    // monitor it lies on is.
    void applyCoverage(const std::vector<coverage::ScreenRect>& monitors, const std::vector<bool>& hidden);

private:
    // One view on one monitor: the first is the program's own view.
    struct View {
        cocos2d::GLViewImpl* view;  // held by the session
        MonitorId id;
        coverage::ScreenRect monitor;  // where the last layout put it
    };

    void place(HWND window, HWND host, const coverage::ScreenRect& monitor);
    void addView(cocos2d::GLViewImpl* view);

    WallpaperSession& _session;
    DesktopEmbedder& _embedder;
    std::vector<View> _views;
    bool _perMonitor = false;
};
