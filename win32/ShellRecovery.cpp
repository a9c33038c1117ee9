#include "win32/ShellRecovery.h"

void ShellRecovery::placed(bool behindIcons)
{
    if (behindIcons) {
        _state = State::Embedded;
    } else if (_state == State::Lost) {
        // Only a search of a shell that is there ends the wait: it found no
        // layout it knows, and the view stays top-level as it would at start.
        _state = State::TopLevel;
    }
}

RecoverySteps ShellRecovery::check(const ShellObservation& seen, Clock::time_point now)
{
    RecoverySteps steps;
    switch (_state) {
    case State::Embedded:
        if (seen.viewAlive && seen.hostAlive)
            return steps;
        _state = State::Lost;
        _lostSince = now;
        _shellSeen = false;
        break;
    case State::TopLevel:
        // Nothing to watch but the view itself.
        if (!seen.viewAlive) {
            steps.rebuildView = true;
            steps.addIcon = true;
            steps.embed = seen.shellPresent;
        }
        return steps;
    case State::Lost:
        break;
    }

    // Never without a view window, even while no shell is there to hold it.
    if (!seen.viewAlive) {
        steps.rebuildView = true;
        steps.addIcon = true;
    }
    if (seen.shellPresent) {
        if (!_shellSeen) {
            _shellSeen = true;
            _shellSeenSince = now;
        }
        if (now - _shellSeenSince >= kShellSettle) {
            steps.embed = true;
            steps.addIcon = true;  // the old shell took the icon along
        }
    } else if (now - _lostSince >= _shellWait) {
        steps = RecoverySteps();
        steps.exit = true;
    }
    return steps;
}

RecoverySteps ShellRecovery::taskbarCreated(const ShellObservation& seen, Clock::time_point now)
{
    RecoverySteps steps = check(seen, now);
    if (steps.exit)
        return steps;
    steps.addIcon = true;
    // The shell is up: a lost view goes back at once. A top-level view tries
    // too, for a shell that started after us.
    if (_state != State::Embedded && seen.shellPresent)
        steps.embed = true;
    return steps;
}
