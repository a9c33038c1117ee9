#include "TopLevelWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "X11Atoms.h"

namespace {

// ICCCM's WM_STATE values.
constexpr long kIconicState = 3;
// How deep a window manager may nest a client inside its frame (openbox: one level, others two).
constexpr int kClientDepth = 3;

// A property of 32-bit items (Xlib hands them over as longs); empty when the window or the
// property is gone.
std::vector<long> readLongs(Display* display, Window window, Atom property, Atom type)
{
    std::vector<long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &format, &count, &after,
                           &data) != Success)
        return values;
    if (data && format == 32 && actualType == type)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data)
        XFree(data);
    return values;
}

bool hasProperty(Display* display, Window window, Atom property)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &actualType,
                                         &format, &count, &after, &data) == Success;
    if (data)
        XFree(data);
    return read && actualType != None;
}

std::vector<Window> childrenOf(Display* display, Window window)
{
    std::vector<Window> children;
    Window root = None, parent = None;
    Window* list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return children;
    if (list) {
        children.assign(list, list + count);
        XFree(list);
    }
    return children;
}

// The client inside a frame: the first window, breadth first, that the window manager gave a
// WM_STATE. None when there is none (no window manager, or not managed yet).
Window clientOf(Display* display, Atom wmState, Window frame)
{
    std::vector<Window> level{frame};
    for (int depth = 0; depth <= kClientDepth && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window window : level) {
            if (hasProperty(display, window, wmState))
                return window;
            const std::vector<Window> children = childrenOf(display, window);
            next.insert(next.end(), children.begin(), children.end());
        }
        level.swap(next);
    }
    return None;
}

coverage::ScreenRect rectOf(int x, int y, int width, int height, int border)
{
    return coverage::ScreenRect{x, y, x + width + 2 * border, y + height + 2 * border};
}

} // namespace

void TopLevelWindows::start()
{
    _root = DefaultRootWindow(_display);
    // The root's own mask is shared with the backend's monitor events: add to it, never replace.
    XWindowAttributes root{};
    XGetWindowAttributes(_display, _root, &root);
    XSelectInput(_display, _root, root.your_event_mask | SubstructureNotifyMask | PropertyChangeMask);
    // Listening first: a window made while the tree is read is then heard of twice, never missed.
    for (Window frame : childrenOf(_display, _root))
        addFromServer(frame);
}

TopLevelWindows::TopLevel* TopLevelWindows::find(Window frame)
{
    for (TopLevel& window : _windows) {
        if (window.frame == frame)
            return &window;
    }
    return nullptr;
}

TopLevelWindows::TopLevel* TopLevelWindows::findClient(Window client)
{
    for (TopLevel& window : _windows) {
        if (window.client == client && window.resolved)
            return &window;
    }
    return nullptr;
}

void TopLevelWindows::add(Window frame, const coverage::ScreenRect& rect, bool mapped, bool overrideRedirect)
{
    if (find(frame))
        return;
    TopLevel window;
    window.frame = frame;
    window.client = frame;
    window.rect = rect;
    window.mapped = mapped;
    window.overrideRedirect = overrideRedirect;
    _windows.push_back(window);
    if (mapped)
        resolve(_windows.back());
}

void TopLevelWindows::addFromServer(Window frame)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(_display, frame, &a))
        return;  // gone already
    add(frame, rectOf(a.x, a.y, a.width, a.height, a.border_width), a.map_state == IsViewable,
        a.override_redirect);
}

void TopLevelWindows::remove(Window frame)
{
    _windows.erase(std::remove_if(_windows.begin(), _windows.end(),
                                  [frame](const TopLevel& window) { return window.frame == frame; }),
                   _windows.end());
}

void TopLevelWindows::resolve(TopLevel& window)
{
    const Window client = clientOf(_display, _atoms.wmState, window.frame);
    window.resolved = client != None;
    window.client = window.resolved ? client : window.frame;
    // An override-redirect window is the program's own business (a menu, a tooltip), unless a
    // window manager frames its clients in such windows, as i3 does.
    if (window.overrideRedirect && !window.resolved)
        return;
    // Property changes of the client are what tell a maximize or a minimise without a new geometry.
    XSelectInput(_display, window.client, PropertyChangeMask);
    readState(window);
    readType(window);
    readOpacity(window);
}

void TopLevelWindows::readState(TopLevel& window)
{
    using coverage::WindowState;
    window.state = WindowState::Normal;
    const std::vector<long> wmState = readLongs(_display, window.client, _atoms.wmState, _atoms.wmState);
    if (!wmState.empty() && wmState[0] == kIconicState) {
        window.state = WindowState::Minimized;
        return;
    }
    bool vertical = false, horizontal = false;
    for (long atom : readLongs(_display, window.client, _atoms.netWmState, XA_ATOM)) {
        const Atom state = static_cast<Atom>(atom);
        if (state == _atoms.netWmStateHidden) {
            window.state = WindowState::Minimized;
            return;
        }
        if (state == _atoms.netWmStateFullscreen)
            window.state = WindowState::FullScreen;
        vertical = vertical || state == _atoms.netWmStateMaximizedVert;
        horizontal = horizontal || state == _atoms.netWmStateMaximizedHorz;
    }
    if (window.state == WindowState::Normal && vertical && horizontal)
        window.state = WindowState::Maximized;
}

void TopLevelWindows::readType(TopLevel& window)
{
    window.desktopType = false;
    for (long atom : readLongs(_display, window.client, _atoms.netWmWindowType, XA_ATOM))
        window.desktopType = window.desktopType || static_cast<Atom>(atom) == _atoms.netWmWindowTypeDesktop;
}

void TopLevelWindows::readOpacity(TopLevel& window)
{
    // A 32-bit fraction of fully opaque; see-through windows do not hide what is under them.
    const std::vector<long> opacity = readLongs(_display, window.client, _atoms.netWmWindowOpacity, XA_CARDINAL);
    window.alpha = opacity.empty() ? 255
                                   : static_cast<unsigned char>((static_cast<unsigned long>(opacity[0]) & 0xFFFFFFFFUL) >> 24);
}

bool TopLevelWindows::handle(const XEvent& event)
{
    switch (event.type) {
    case CreateNotify: {
        const XCreateWindowEvent& e = event.xcreatewindow;
        if (e.parent != _root)
            return false;
        add(e.window, rectOf(e.x, e.y, e.width, e.height, e.border_width), false, e.override_redirect);
        return false;  // not mapped yet
    }
    case DestroyNotify:
        if (event.xdestroywindow.event != _root || !find(event.xdestroywindow.window))
            return false;
        remove(event.xdestroywindow.window);
        return true;
    case ReparentNotify: {
        const XReparentEvent& e = event.xreparent;
        if (e.event != _root)
            return false;
        if (e.parent == _root) {
            addFromServer(e.window);
        } else if (find(e.window)) {
            remove(e.window);  // into a frame, which is what the mirror follows from now on
        } else {
            return false;
        }
        return true;
    }
    case MapNotify: {
        if (event.xmap.event != _root)
            return false;
        TopLevel* window = find(event.xmap.window);
        if (!window)
            return false;
        window->mapped = true;
        window->overrideRedirect = event.xmap.override_redirect;
        resolve(*window);  // the window manager has put its client in the frame by now
        return counts(*window);
    }
    case UnmapNotify: {
        if (event.xunmap.event != _root)
            return false;
        TopLevel* window = find(event.xunmap.window);
        if (!window || !window->mapped)
            return false;
        window->mapped = false;
        return counts(*window);
    }
    case ConfigureNotify: {
        const XConfigureEvent& e = event.xconfigure;
        if (e.event != _root)
            return false;
        TopLevel* window = find(e.window);
        if (!window)
            return false;
        window->rect = rectOf(e.x, e.y, e.width, e.height, e.border_width);
        window->overrideRedirect = e.override_redirect;
        return window->mapped && counts(*window);
    }
    case GravityNotify: {
        const XGravityEvent& e = event.xgravity;
        if (e.event != _root)
            return false;
        TopLevel* window = find(e.window);
        if (!window)
            return false;
        const int width = window->rect.right - window->rect.left, height = window->rect.bottom - window->rect.top;
        window->rect = coverage::ScreenRect{e.x, e.y, e.x + width, e.y + height};
        return window->mapped && counts(*window);
    }
    case PropertyNotify: {
        const XPropertyEvent& e = event.xproperty;
        if (e.window == _root) {
            // A newly managed client: frames mapped before their manager marked the client are read again.
            if (e.atom != _atoms.netClientList)
                return false;
            bool changed = false;
            for (TopLevel& window : _windows) {
                if (window.mapped && !window.resolved) {
                    resolve(window);
                    changed = changed || counts(window);
                }
            }
            return changed;
        }
        TopLevel* window = findClient(e.window);
        if (!window)
            window = find(e.window);
        if (!window)
            return false;
        if (e.atom == _atoms.netWmState || e.atom == _atoms.wmState)
            readState(*window);
        else if (e.atom == _atoms.netWmWindowType)
            readType(*window);
        else if (e.atom == _atoms.netWmWindowOpacity)
            readOpacity(*window);
        else
            return false;
        return window->mapped && counts(*window);
    }
    default:
        return false;
    }
}

bool TopLevelWindows::counts(const TopLevel& window)
{
    return !window.overrideRedirect || window.resolved;
}

void TopLevelWindows::coverageWindows(std::vector<coverage::WindowInfo>& windows) const
{
    windows.clear();
    for (const TopLevel& window : _windows) {
        // Menus, tooltips and notifications are override-redirect: short-lived, never a cover.
        if (!window.mapped || !counts(window))
            continue;
        coverage::WindowInfo info;
        info.rect = window.rect;
        info.state = window.state;
        info.layered = window.alpha < 255;
        info.alpha = window.alpha;
        // Another program's desktop window lies under everything, as ours does.
        info.ownWindow = window.desktopType;
        windows.push_back(info);
    }
}

bool TopLevelWindows::foreignDesktop(std::string* program) const
{
    for (const TopLevel& window : _windows) {
        if (!window.mapped || !counts(window) || !window.desktopType)
            continue;
        if (!program)
            return true;
        XClassHint hint{};
        if (XGetClassHint(_display, window.client, &hint) && hint.res_name && *hint.res_name)
            *program = hint.res_name;
        else
            *program = "window " + std::to_string(window.client);
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        return true;
    }
    return false;
}
