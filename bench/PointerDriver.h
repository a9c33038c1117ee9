#pragma once

// Drives the pointer through the window system, as a user's mouse would: what it takes to fake the
// input is kept out of the counted process's allocations (a helper process with an X connection of
// its own on X11; SendInput, whose work is the system's, under Windows).
class PointerDriver {
public:
    // Call before any thread or window exists.
    bool start();
    // op: 'm' move to (x, y) in screen pixels, 'p' press the left button, 'r' release it.
    void send(char op, int x = 0, int y = 0);
    // Ends the driver; false when it failed.
    bool finish();

private:
    int _pid = -1;
    int _fd = -1;
};
