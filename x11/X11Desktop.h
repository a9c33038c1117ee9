#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/EglContext.h"
#include "TopLevelWindows.h"
#include "WallpaperWindow.h"
#include "X11Atoms.h"
#include "X11Monitor.h"
#include "X11Pointer.h"
#include "wallpaper/DesktopBackend.h"
#include "wallpaper/WallpaperSession.h"

struct MonitorArea;

// The wallpaper on an X11 desktop with no desktop program of its own: a window per RandR
// monitor that the window manager keeps under every other window. See X11Desktop.cpp.
class X11Desktop final : public DesktopBackend {
public:
    X11Desktop();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    Connect connect(WallpaperSession& session, std::string& error) override;
    int fd() const override;
    bool prepareWait() override;
    bool dispatch(bool readable) override;

    // One frame of one monitor, for its view: bind the context to its window, then present.
    void beginFrame(X11Monitor& monitor);
    void endFrame(X11Monitor& monitor);

private:
    bool handleQueued();
    bool connectionLost();
    void handle(const XEvent& event);
    void handleOwn(X11Monitor& monitor, const XEvent& event);
    X11Monitor* monitorOfWindow(Window window);
    void followMonitors();
    void addMonitor(const MonitorArea& area);
    void removeMonitor(X11Monitor& monitor);
    void followCoverage();
    void followStepAside();
    void showWindow(X11Monitor& monitor, bool shown);

    WallpaperSession* _session = nullptr;
    Display* _display = nullptr;
    X11Atoms _atoms;
    int _randrEventBase = 0;
    std::unique_ptr<cocos2d::EglContext> _egl;
    WindowVisual _visual;
    std::vector<std::unique_ptr<X11Monitor>> _monitors;
    std::unique_ptr<TopLevelWindows> _windows;
    X11Pointer _pointer;
    bool _lost = false;  // set by Xlib when the connection breaks
    xcb_connection_t* _xcb = nullptr;  // the same connection, as EGL draws through it
    bool _monitorsChanged = false;
    bool _coverageChanged = false;
    bool _managerChanged = false;
    bool _managerPaintsOver = false;  // a window manager came that paints our windows over its own
    bool _yielding = false;           // for that or another program's desktop window, ours are unmapped
    // Kept between coverage updates, so that one allocates only when the window count grows.
    std::vector<coverage::WindowInfo> _coverageWindows;
    std::vector<coverage::ScreenRect> _monitorAreas;
};

std::unique_ptr<DesktopBackend> createX11Backend();
