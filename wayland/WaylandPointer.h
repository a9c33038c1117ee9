#pragma once

// The left button on the background: the wallpaper's surfaces take pointer input (their input
// region is the whole surface), and a press there, with its drag, goes to the view of the output
// it was made on, as iMouse. Only the background itself hears these events: a window, a panel or
// anything else above the background layer gets its own clicks as ever.
//
// The seat's pointer is asked for when the seat says it has one; a motion with no press going is
// handled by one test and costs nothing more, and nothing polls.

#include <cstdint>

struct wl_pointer;
struct wl_seat;
struct wl_surface;

class WaylandDesktop;
struct WaylandOutput;

class WaylandPointer {
public:
    WaylandPointer(WaylandDesktop& desktop, wl_seat* seat);
    ~WaylandPointer();
    WaylandPointer(const WaylandPointer&) = delete;
    WaylandPointer& operator=(const WaylandPointer&) = delete;

    // An output's surface goes: a press on it ends.
    void forget(const WaylandOutput& output);

    // Handlers for the protocol listeners.
    void onCapabilities(uint32_t capabilities);
    void onEnter(wl_surface* surface, double x, double y);
    void onLeave(wl_surface* surface);
    void onMotion(double x, double y);
    void onButton(uint32_t button, bool pressed);

private:
    WaylandDesktop& _desktop;
    wl_seat* _seat;
    wl_pointer* _pointer = nullptr;
    WaylandOutput* _over = nullptr;     // the output whose surface the pointer is on
    WaylandOutput* _pressed = nullptr;  // the output a press went to, until its release
    double _x = 0.0, _y = 0.0;          // on _over's surface, in its logical units
};
