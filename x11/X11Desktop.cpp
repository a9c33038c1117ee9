// The wallpaper on X11 desktops where no desktop program draws the background: openbox, i3,
// bspwm, awesome, fluxbox, herbstluftwm and the like.
//
// How:
//  - a window per RandR 1.5 monitor (XRRGetMonitors, so monitors made with
//    `xrandr --setmonitor` count as the user made them), override-redirect and lowered below
//    every other window, so no window manager moves, tiles or raises it (i3 floats managed desktop
//    windows over its tiles); it still carries the desktop window's properties (type DESKTOP,
//    below, sticky, every workspace, no task bar or pager, no decorations) for compositors and
//    pagers, and an empty input shape, so clicks reach the root window and the window manager's
//    menus through it. Monitors added, removed or moved while running (RRScreenChangeNotify and
//    the root's ConfigureNotify) get, lose or move their windows;
//  - every window drawn through one desktop OpenGL context on EGL's X11 platform;
//  - a monitor pauses while other windows cover it: a mirror of the root's children
//    (TopLevelWindows) feeds the portable coverage rule, so full-screen and maximized windows,
//    and windows that together cover 95 % of it, stop its frames; minimised and unmapped windows,
//    and override-redirect ones (menus, tooltips; not i3's frames, which hold managed clients),
//    never do;
//  - a desktop that has a desktop program (xfdesktop, nemo-desktop, GNOME's DING, plasmashell)
//    is not ours: such a window at start ends the wallpaper with one line; one that comes later
//    makes it unmap its windows and pause until that window goes, so it never covers another
//    program's icons. So is a window manager of mutter's family, which paints override-redirect
//    windows over every other (WindowManager.h);
//  - the left button on the desktop reaches the monitor's iMouse through XInput 2's raw events
//    on the root, without a grab, so the window manager's root menus work as before (X11Pointer);
//  - Xwayland is declined: the compositor's own windows are not X11 windows, so nothing could keep
//    the wallpaper under them or see them cover it.

#include "X11Desktop.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <EGL/eglext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "RandrMonitors.h"
#include "WindowManager.h"
#include "X11View.h"

namespace {

// Windows vanish between an event and the request that follows it (a property read, a select on
// a client that has just closed); those errors are expected. Xlib's default handler would end the
// process on the first.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The loss of the connection is reported by dispatch(); Xlib's own handler would print its lines
// and exit from inside the library.
int quietIOError(Display*)
{
    return 0;
}

void noteLostConnection(Display*, void* lost)
{
    *static_cast<bool*>(lost) = true;
}

// Closing a broken connection still frees Xlib's memory, but Xlib writes a warning for each
// request it can no longer send on the way; the wallpaper has said its one line already.
void closeBrokenDisplay(Display* display)
{
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (savedError >= 0 && nowhere >= 0)
        dup2(nowhere, STDERR_FILENO);
    XCloseDisplay(display);
    if (savedError >= 0 && nowhere >= 0)
        dup2(savedError, STDERR_FILENO);
    if (nowhere >= 0)
        close(nowhere);
    if (savedError >= 0)
        close(savedError);
}

bool sameArea(const coverage::ScreenRect& a, const coverage::ScreenRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Xwayland names its outputs XWAYLAND0, XWAYLAND1, ... and, from version 21.1, has an extension
// of that name.
bool isXwayland(Display* display, const std::vector<MonitorArea>& monitors)
{
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error))
        return true;
    return std::any_of(monitors.begin(), monitors.end(),
                       [](const MonitorArea& m) { return m.name.rfind("XWAYLAND", 0) == 0; });
}

} // namespace

std::unique_ptr<DesktopBackend> createX11Backend()
{
    return std::make_unique<X11Desktop>();
}

X11Desktop::X11Desktop()
{
    _monitors.reserve(8);
}

X11Desktop::~X11Desktop()
{
    while (!_monitors.empty())
        removeMonitor(*_monitors.back());
    _windows.reset();
    _egl.reset();
    if (!_display)
        return;
    if (connectionLost()) {
        closeBrokenDisplay(_display);
        return;
    }
    if (_visual.colormap != None)
        XFreeColormap(_display, _visual.colormap);
    XCloseDisplay(_display);
}

DesktopBackend::Connect X11Desktop::connect(WallpaperSession& session, std::string& error)
{
    _session = &session;
    _display = XOpenDisplay(nullptr);
    if (!_display) {
        error = std::string("cannot connect to the X server on DISPLAY ") + XDisplayName(nullptr);
        return Connect::Failed;
    }
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(quietIOError);
    XSetIOErrorExitHandler(_display, noteLostConnection, &_lost);
    _xcb = XGetXCBConnection(_display);

    int randrError = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(_display, &_randrEventBase, &randrError) || !XRRQueryVersion(_display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5)) {
        error = "this X server has no RandR 1.5, which lists its monitors";
        return Connect::Failed;
    }
    int shapeEvent = 0, shapeError = 0;
    if (!XShapeQueryExtension(_display, &shapeEvent, &shapeError)) {
        error = "this X server has no Shape extension, which lets clicks through the wallpaper";
        return Connect::Failed;
    }
    if (!_atoms.intern(_display)) {
        error = "lost the connection to the X server";
        return Connect::Failed;
    }
    const std::vector<MonitorArea> monitors = readMonitors(_display);
    if (isXwayland(_display, monitors)) {
        error = "this X server is Xwayland: the wallpaper cannot go under the Wayland compositor's own windows";
        return Connect::Failed;
    }

    const Window root = DefaultRootWindow(_display);
    // The root's size and RandR's monitor events say when monitors come, go or move; the root's
    // ConfigureNotify is what `xrandr --setmonitor` sends.
    XSelectInput(_display, root, StructureNotifyMask);
    XRRSelectInput(_display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    // Without XInput 2 the wallpaper runs on, deaf to the mouse.
    _pointer.start(_display);
    _windows = std::make_unique<TopLevelWindows>(_display, _atoms);
    _windows->start();
    std::string program;
    if (_windows->foreignDesktop(&program)) {
        error = "another program (" + program + ") draws this X11 desktop; the wallpaper cannot go between its background and its icons";
        return Connect::Failed;
    }
    const std::string manager = windowManagerName(_display, _atoms);
    if (paintsUnmanagedWindowsOnTop(manager)) {
        error = "this window manager (" + manager + ") paints override-redirect windows over every other; the wallpaper cannot stay under them";
        return Connect::Failed;
    }

    _egl = std::make_unique<cocos2d::EglContext>();
    if (!_egl->init(EGL_PLATFORM_X11_KHR, _display, error))
        return Connect::Failed;
    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(_egl->nativeVisualId());
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(_display, VisualIDMask, &wanted, &count);
    if (!info || count == 0) {
        if (info)
            XFree(info);
        error = "no X visual for desktop OpenGL through EGL";
        return Connect::Failed;
    }
    _visual.visual = info->visual;
    _visual.depth = info->depth;
    XFree(info);
    _visual.colormap = XCreateColormap(_display, root, _visual.visual, AllocNone);

    for (const MonitorArea& area : monitors)
        addMonitor(area);
    followCoverage();
    XFlush(_display);
    if (_lost) {
        error = "lost the connection to the X server";
        return Connect::Failed;
    }
    return Connect::Connected;
}

int X11Desktop::fd() const
{
    return ConnectionNumber(_display);
}

bool X11Desktop::prepareWait()
{
    // Xlib may have read events into its queue while answering a request (a property read in
    // the last dispatch); the wait would sleep on them.
    if (!handleQueued())
        return false;
    XFlush(_display);
    return !connectionLost();
}

bool X11Desktop::dispatch(bool readable)
{
    // Reads what the socket holds without blocking, then handles the whole queue.
    if (readable)
        XEventsQueued(_display, QueuedAfterReading);
    return handleQueued();
}

bool X11Desktop::handleQueued()
{
    if (connectionLost())
        return false;
    while (!_lost && XEventsQueued(_display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(_display, &event);
        handle(event);
    }
    if (_lost)
        return false;
    // Once per batch: a window dragged across the screen sends many events, and the rule needs
    // only where it ends up.
    if (_monitorsChanged)
        followMonitors();
    if (_managerChanged) {
        _managerChanged = false;
        _managerPaintsOver = paintsUnmanagedWindowsOnTop(windowManagerName(_display, _atoms));
        followStepAside();
    }
    if (_coverageChanged)
        followStepAside();
    if (_coverageChanged)
        followCoverage();
    return !_lost;
}

X11Monitor* X11Desktop::monitorOfWindow(Window window)
{
    for (auto& monitor : _monitors) {
        if (monitor->window == window)
            return monitor.get();
    }
    return nullptr;
}

void X11Desktop::handle(const XEvent& event)
{
    if (_pointer.handle(const_cast<XEvent&>(event), _monitors, *_session))
        return;
    const Window root = DefaultRootWindow(_display);
    if (event.type == _randrEventBase + RRScreenChangeNotify || event.type == _randrEventBase + RRNotify) {
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
        _monitorsChanged = true;
        return;
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == root) {
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
        _monitorsChanged = true;
        return;
    }
    if (event.type == PropertyNotify && event.xproperty.window == root &&
        event.xproperty.atom == _atoms.netSupportingWmCheck) {
        _managerChanged = true;  // a window manager came, went or was replaced
        return;
    }
    // xany.window is the window an event is reported to: our windows hear of themselves
    // (StructureNotify), the root of its children.
    if (X11Monitor* monitor = monitorOfWindow(event.xany.window)) {
        handleOwn(*monitor, event);
        return;
    }
    if (_windows->handle(event))
        _coverageChanged = true;
}

void X11Desktop::handleOwn(X11Monitor& monitor, const XEvent& event)
{
    switch (event.type) {
    case MapNotify:
        _session->setPaused(monitor.id, PauseReason::NotVisible, false);
        break;
    case UnmapNotify:
        _session->setPaused(monitor.id, PauseReason::NotVisible, true);
        break;
    case ConfigureNotify: {
        // The size the server gave the window; the picture follows it.
        const int width = event.xconfigure.width, height = event.xconfigure.height;
        if (width == monitor.width && height == monitor.height)
            break;
        monitor.width = width;
        monitor.height = height;
        _session->resizeMonitor(monitor.id, static_cast<float>(width), static_cast<float>(height));
        break;
    }
    default:
        break;
    }
}

void X11Desktop::followMonitors()
{
    _monitorsChanged = false;
    const std::vector<MonitorArea> areas = readMonitors(_display);
    // Gone first, so that a monitor renamed in place gives its window up before the new one is made.
    for (std::size_t i = _monitors.size(); i-- > 0;) {
        X11Monitor& monitor = *_monitors[i];
        const bool listed = std::any_of(areas.begin(), areas.end(),
                                        [&](const MonitorArea& area) { return area.name == monitor.name; });
        if (!listed)
            removeMonitor(monitor);
    }
    for (const MonitorArea& area : areas) {
        auto it = std::find_if(_monitors.begin(), _monitors.end(),
                               [&](const std::unique_ptr<X11Monitor>& m) { return m->name == area.name; });
        if (it == _monitors.end()) {
            addMonitor(area);
        } else if (!sameArea((*it)->area, area.rect)) {
            (*it)->area = area.rect;
            placeWallpaperWindow(_display, (*it)->window, area.rect);
        }
    }
    _coverageChanged = true;
}

void X11Desktop::addMonitor(const MonitorArea& area)
{
    auto monitor = std::make_unique<X11Monitor>();
    monitor->name = area.name;
    monitor->area = area.rect;
    monitor->width = area.rect.right - area.rect.left;
    monitor->height = area.rect.bottom - area.rect.top;
    monitor->window = createWallpaperWindow(_display, _atoms, _visual, area.rect);
    // EGL's X11 platform takes the address of the Window.
    monitor->eglSurface = _egl->createWindowSurface(&monitor->window);
    if (monitor->eglSurface == EGL_NO_SURFACE || !_egl->makeCurrent(monitor->eglSurface)) {
        _egl->destroySurface(monitor->eglSurface);
        XDestroyWindow(_display, monitor->window);
        return;  // nothing can be drawn here; the other monitors go on
    }
    X11View* view = X11View::create(*this, *monitor);
    if (!view) {
        _egl->destroySurface(monitor->eglSurface);
        XDestroyWindow(_display, monitor->window);
        return;
    }
    monitor->id = _session->addMonitor(view, monitor->name);
    // Not drawn before the server has mapped the window.
    _session->setPaused(monitor->id, PauseReason::NotVisible, true);
    if (!_yielding)
        showWindow(*monitor, true);
    _monitors.push_back(std::move(monitor));
    _coverageChanged = true;
}

void X11Desktop::removeMonitor(X11Monitor& monitor)
{
    // Its scene's GL objects are freed in removeMonitor: the context must be current, on the
    // monitor's surface while the server is there.
    _egl->makeCurrent(connectionLost() ? EGL_NO_SURFACE : monitor.eglSurface);
    _pointer.forget(monitor);
    _session->removeMonitor(monitor.id);
    _egl->destroySurface(monitor.eglSurface);
    if (!_lost)
        XDestroyWindow(_display, monitor.window);
    _monitors.erase(std::find_if(_monitors.begin(), _monitors.end(),
                                 [&](const std::unique_ptr<X11Monitor>& m) { return m.get() == &monitor; }));
    _coverageChanged = true;
}

void X11Desktop::showWindow(X11Monitor& monitor, bool shown)
{
    if (!shown) {
        XUnmapWindow(_display, monitor.window);
        return;
    }
    // At the bottom again: another program's window may have been lowered below it meanwhile.
    XLowerWindow(_display, monitor.window);
    XMapWindow(_display, monitor.window);
}

void X11Desktop::followStepAside()
{
    const bool aside = _managerPaintsOver || _windows->foreignDesktop();
    if (aside == _yielding)
        return;
    _yielding = aside;
    for (auto& monitor : _monitors)
        showWindow(*monitor, !aside);
}

void X11Desktop::followCoverage()
{
    _coverageChanged = false;
    _monitorAreas.clear();
    for (const auto& monitor : _monitors)
        _monitorAreas.push_back(monitor->area);
    _windows->coverageWindows(_coverageWindows);
    const std::vector<bool> hidden = coverage::hiddenMonitors(_monitorAreas, _coverageWindows, false);
    for (std::size_t i = 0; i < _monitors.size(); ++i) {
        X11Monitor& monitor = *_monitors[i];
        if (hidden[i] == monitor.covered)
            continue;
        monitor.covered = hidden[i];
        _session->setPaused(monitor.id, PauseReason::Covered, monitor.covered);
    }
}

bool X11Desktop::connectionLost()
{
    // EGL's requests go out through xcb, which may see the server go before Xlib does.
    _lost = _lost || xcb_connection_has_error(_xcb);
    return _lost;
}

void X11Desktop::beginFrame(X11Monitor& monitor)
{
    _egl->makeCurrent(monitor.eglSurface);
}

void X11Desktop::endFrame(X11Monitor& monitor)
{
    // Mesa's software swap cuts the picture into requests of the connection's largest size, which
    // is 0 once the connection is broken: it would never finish.
    if (!connectionLost())
        _egl->swapBuffers(monitor.eglSurface);
}
