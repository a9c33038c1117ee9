#pragma once

#include <string>

// One wallpaper per user and display: the lock file DISPLAY.lock in the runtime folder, held for
// the life of the wallpaper. The lock, not the socket, decides who runs: it cannot go stale when a
// wallpaper dies, and two that start at once cannot both win.
class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock() { release(); }

    enum class Take { Taken, HeldElsewhere, Failed };
    // Failed with a one-line reason in error.
    Take take(const std::string& display, std::string& error);
    void release();

private:
    int _fd = -1;
};
