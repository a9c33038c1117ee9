#pragma once

// What to do when the shell goes away and comes back (Explorer restarted,
// crashed or updated), decided from what the Win32 side observed. Portable:
// no <windows.h>, and time comes in from the caller, so a native test can
// play restarts at any pace.

#include <chrono>

struct ShellObservation {
    bool viewAlive = true;     // the view window still exists
    bool hostAlive = true;     // the host still exists and still holds the view
    bool shellPresent = true;  // a program manager window exists
};

// The steps to take, in this order: rebuild the view (its window went with
// the old host), put it behind the icons again, add the tray icon again, or
// end the process (the shell has not come back in time).
struct RecoverySteps {
    bool rebuildView = false;
    bool embed = false;
    bool addIcon = false;
    bool exit = false;
    bool any() const { return rebuildView || embed || addIcon || exit; }
};

class ShellRecovery {
public:
    using Clock = std::chrono::steady_clock;

    // shellWait: how long a lost view may wait for a shell before the process ends.
    explicit ShellRecovery(Clock::duration shellWait) : _shellWait(shellWait) {}

    // After each placement of the view: behind the icons or not.
    void placed(bool behindIcons);

    // A periodic look at the view, its host and the shell.
    RecoverySteps check(const ShellObservation& seen, Clock::time_point now);

    // "TaskbarCreated": a new taskbar, after a restart or after a DPI change
    // with the same shell. Its icons are gone either way.
    RecoverySteps taskbarCreated(const ShellObservation& seen, Clock::time_point now);

    bool lost() const { return _state == State::Lost; }

    // A program manager that is back is searched at once when its taskbar
    // says so, otherwise once it has stood this long: a shell in the middle of
    // starting may not have made its icon view yet.
    static constexpr std::chrono::milliseconds kShellSettle{1000};

private:
    enum class State { TopLevel, Embedded, Lost };

    State _state = State::TopLevel;
    Clock::time_point _lostSince;
    Clock::time_point _shellSeenSince;
    bool _shellSeen = false;
    Clock::duration _shellWait;
};
