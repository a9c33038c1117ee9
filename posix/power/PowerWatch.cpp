#include "PowerWatch.h"

#include <algorithm>
#include <utility>

#include "PowerSupplies.h"

PowerWatch::PowerWatch(std::string supplies, std::string bus)
    : _supplies(std::move(supplies)), _busAddress(std::move(bus))
{
}

void PowerWatch::start(Clock::time_point now)
{
    readFiles(now);
    std::string error;
    // Without a bus the files are all there is; nothing to say about it.
    _busOpen = _upower.open(_busAddress, error);
}

long long PowerWatch::microsecondsUntilDue(Clock::time_point now, bool drawing) const
{
    long long wait = _busOpen ? _upower.microsecondsUntilTimeout() : -1;
    if (drawing && !_upower.answered()) {
        const auto files = std::chrono::duration_cast<std::chrono::microseconds>(_filesRead + kFileReadEvery - now);
        const long long filesWait = files.count() > 0 ? files.count() : 0;
        wait = wait < 0 ? filesWait : std::min(wait, filesWait);
    }
    return wait;
}

bool PowerWatch::update(Clock::time_point now, bool drawing, bool busReadable)
{
    bool changed = false;
    if (_busOpen && (busReadable || _upower.microsecondsUntilTimeout() == 0)) {
        _busOpen = _upower.dispatch();
        if (_upower.takeChange()) {
            PowerState state = _upower.state();
            // Without UPower the source is the files' (read below when due); the saver is the bus's.
            if (!_upower.answered())
                state.source = _rules.state().source;
            changed = _rules.stateRead(state);
        }
    }
    if (!_upower.answered() && drawing && now - _filesRead >= kFileReadEvery)
        changed = readFiles(now) || changed;
    return changed;
}

bool PowerWatch::readFiles(Clock::time_point now)
{
    _filesRead = now;
    PowerState state = _rules.state();
    state.source = readPowerSupplies(_supplies);
    // The saver comes from power-profiles-daemon, which may run without UPower.
    state.saver = _upower.state().saver;
    return _rules.stateRead(state);
}

std::string PowerWatch::source() const
{
    return _upower.answered() ? std::string("UPower") : _supplies;
}
