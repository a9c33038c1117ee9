/*
 * Turns XInput 2 raw events into touch calls on the view of the monitor under the pointer. start()
 * must succeed before handle() takes any event; handle() then passes a left press to press(), and
 * later motion and the release to drag(). Raw events carry no root position, so both ask the
 * server where the pointer is. The two share _pressed, which is 0 while no press is going.
 */
#include "X11Pointer.h"

#include <X11/extensions/XInput2.h>

#include "platform/GLView.h"
#include "wallpaper/WallpaperSession.h"

namespace {

// Right and bottom are exclusive: with areas 0 to 1920 and 1920 to 3840, x = 1920 is on the second
// only.
bool contains(const coverage::ScreenRect& area, int x, int y)
{
    return x >= area.left && y >= area.top && x < area.right && y < area.bottom;
}

} // namespace

bool X11Pointer::start(Display* display)
{
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &_opcode, &event, &error))
        return false;
    int major = 2, minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success) {
        // XQueryExtension has already stored the opcode; -1 makes handle() turn events away.
        _opcode = -1;
        return false;
    }
    _display = display;
    select(false);
    return true;
}

void X11Pointer::select(bool motion)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    // Each selection replaces the earlier mask for these devices, so the button bits must be set
    // again.
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    if (motion)
        XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof bits;
    mask.mask = bits;
    XISelectEvents(_display, DefaultRootWindow(_display), &mask, 1);
}

bool X11Pointer::handle(XEvent& event, const std::vector<std::unique_ptr<X11Monitor>>& monitors,
                        WallpaperSession& session)
{
    if (_opcode < 0 || event.type != GenericEvent || event.xcookie.extension != _opcode)
        return false;
    if (!XGetEventData(_display, &event.xcookie))
        return true;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const bool left = raw->detail == Button1;
    switch (event.xcookie.evtype) {
    case XI_RawButtonPress:
        if (left && !_pressed)
            press(monitors, session);
        break;
    case XI_RawButtonRelease:
        if (left && _pressed)
            drag(true, session);
        break;
    case XI_RawMotion:
        if (_pressed)
            drag(false, session);
        break;
    default:
        break;
    }
    // The cases break rather than return, as data fetched by XGetEventData must be freed here.
    XFreeEventData(_display, &event.xcookie);
    return true;
}

void X11Pointer::forget(const X11Monitor& monitor)
{
    if (_pressed == monitor.id) {
        _pressed = 0;
        select(false);
    }
}

void X11Pointer::press(const std::vector<std::unique_ptr<X11Monitor>>& monitors, WallpaperSession& session)
{
    Window root = None, child = None;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned buttons = 0;
    // A window under the pointer (our own have no input shape, so they are never it) took the
    // press: it is not the desktop's.
    if (!XQueryPointer(_display, DefaultRootWindow(_display), &root, &child, &x, &y, &wx, &wy, &buttons) || child != None)
        return;
    for (const auto& monitor : monitors) {
        cocos2d::GLView* view = session.viewOf(monitor->id);
        if (!view || !contains(monitor->area, x, y))
            continue;
        _pressed = monitor->id;
        // Kept for the whole drag: with left at 1920, a pointer at 2000 gives 80, and one that
        // leaves the monitor gives values outside its size.
        _pressedArea = monitor->area;
        select(true);
        view->handleTouchBegin(static_cast<float>(x - monitor->area.left), static_cast<float>(y - monitor->area.top));
        return;
    }
}

void X11Pointer::drag(bool release, WallpaperSession& session)
{
    Window root = None, child = None;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned buttons = 0;
    XQueryPointer(_display, DefaultRootWindow(_display), &root, &child, &x, &y, &wx, &wy, &buttons);
    // Looked up before _pressed is cleared; a release ends the press even when the view is gone.
    cocos2d::GLView* view = session.viewOf(_pressed);
    if (release) {
        _pressed = 0;
        select(false);
    }
    if (!view)
        return;
    const float px = static_cast<float>(x - _pressedArea.left), py = static_cast<float>(y - _pressedArea.top);
    if (release)
        view->handleTouchEnd(px, py);
    else
        view->handleTouchMove(px, py);
}
