/*
 * Turns a seat's left-button presses and drags into touch calls on the view of the output under
 * the pointer. The C callbacks convert the protocol's values and forward to the WaylandPointer
 * passed as listener data. An enter event sets _over, a press copies it to _pressed, and the drag
 * and release then go to _pressed in frame pixels. Button events carry no position, so the last
 * one from an enter or a motion is kept for them.
 */
#include "WaylandPointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "WaylandDesktop.h"
#include "WaylandOutput.h"
#include "platform/GLView.h"

namespace {

// The listeners hold the object's plain address, so it must stay where it is for as long as its
// seat and pointer proxies live.
WaylandPointer& pointerOf(void* data)
{
    return *static_cast<WaylandPointer*>(data);
}

void seatCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    pointerOf(data).onCapabilities(capabilities);
}
void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener = {seatCapabilities, seatName};

void pointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    pointerOf(data).onEnter(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface)
{
    pointerOf(data).onLeave(surface);
}
void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    pointerOf(data).onMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state)
{
    pointerOf(data).onButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
// Events of no interest still need a handler: libwayland aborts when an event arrives whose
// listener slot is null.
void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

// The seat is bound at version 5 at most, so no event of a later version comes.
const wl_pointer_listener pointerListener = {pointerEnter,      pointerLeave,    pointerMotion,       pointerButton,
                                             pointerAxis,       pointerFrame,    pointerAxisSource,   pointerAxisStop,
                                             pointerAxisDiscrete, pointerAxisValue120};

// Frame pixels of the output's view, top-left origin, from the surface's logical units.
void toPixels(const WaylandOutput& output, double x, double y, float& px, float& py)
{
    // At scale 2 the logical point (100.5, 40) becomes pixel (201, 80).
    px = static_cast<float>(x * output.scale);
    py = static_cast<float>(y * output.scale);
}

} // namespace

WaylandPointer::WaylandPointer(WaylandDesktop& desktop, wl_seat* seat) : _desktop(desktop), _seat(seat)
{
    // The pointer is not requested here; onCapabilities does that once the seat announces one.
    wl_seat_add_listener(_seat, &seatListener, this);
}

// The release requests exist only from a certain version: 3 for the pointer, 5 for the seat. On a
// version 4 seat the pointer is released, while the seat's proxy is only destroyed on the client's
// side.
WaylandPointer::~WaylandPointer()
{
    if (_pointer) {
        if (wl_pointer_get_version(_pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(_pointer);
        else
            wl_pointer_destroy(_pointer);
    }
    if (wl_seat_get_version(_seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(_seat);
    else
        wl_seat_destroy(_seat);
}

// Must run before the output is destroyed, since both members are plain pointers to it. The
// button's later release then finds no press and is ignored.
void WaylandPointer::forget(const WaylandOutput& output)
{
    if (_over == &output)
        _over = nullptr;
    if (_pressed == &output)
        _pressed = nullptr;
}

// The event carries the full set of capabilities each time, so comparing it with _pointer makes a
// repeated announcement do nothing.
void WaylandPointer::onCapabilities(uint32_t capabilities)
{
    const bool has = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (has && !_pointer) {
        _pointer = wl_seat_get_pointer(_seat);
        wl_pointer_add_listener(_pointer, &pointerListener, this);
    } else if (!has && _pointer) {
        if (wl_pointer_get_version(_pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
            wl_pointer_release(_pointer);
        else
            wl_pointer_destroy(_pointer);
        _pointer = nullptr;
        // A destroyed pointer sends no leave or release, so both are cleared here.
        _over = _pressed = nullptr;
    }
}

void WaylandPointer::onEnter(wl_surface* surface, double x, double y)
{
    _over = _desktop.outputOfSurface(surface);
    _x = x;
    _y = y;
}

// _pressed is left alone, so a release that still comes ends the touch on its view.
void WaylandPointer::onLeave(wl_surface*)
{
    _over = nullptr;
}

void WaylandPointer::onMotion(double x, double y)
{
    // Stored even when no press is going, because the next press takes its position from here.
    _x = x;
    _y = y;
    // Only a press going makes a motion matter; while the button is held the compositor keeps
    // the pointer's focus on the surface the press began on.
    if (!_pressed || _pressed != _over || !_pressed->view)
        return;
    float px, py;
    toPixels(*_pressed, x, y, px, py);
    _pressed->view->handleTouchMove(px, py);
}

void WaylandPointer::onButton(uint32_t button, bool pressed)
{
    if (button != BTN_LEFT)
        return;
    if (pressed) {
        // A press on an output without a view is dropped, and its motions and release with it.
        _pressed = _over && _over->view ? _over : nullptr;
        if (!_pressed)
            return;
        float px, py;
        toPixels(*_pressed, _x, _y, px, py);
        _pressed->view->handleTouchBegin(px, py);
        return;
    }
    if (!_pressed)
        return;
    WaylandOutput& released = *_pressed;
    // Cleared before the view is called, so the press is already over for anything that call sets
    // off.
    _pressed = nullptr;
    float px, py;
    toPixels(released, _x, _y, px, py);
    // The view may have gone since the press, so it is tested again.
    if (released.view)
        released.view->handleTouchEnd(px, py);
}
