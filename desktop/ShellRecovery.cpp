#include "desktop/ShellRecovery.h"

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
        steps.embed = true;
        steps.addIcon = true;  // the old shell took the icon along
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
    // A shell that started after us, or one that restarted faster than we
    // looked: try its host as well.
    if (_state == State::TopLevel && seen.shellPresent)
        steps.embed = true;
    return steps;
}
