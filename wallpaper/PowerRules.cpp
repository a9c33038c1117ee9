/*
 * Each report is merged into a copy of the current state and goes through stateRead(), which
 * compares rates, not states: a source change while the saver is on answers false.
 */
#include "wallpaper/PowerRules.h"

int frameRateFor(const PowerState& state)
{
    if (state.saver)
        return kFrameRateSavingPower;
    return state.source == PowerSource::Battery ? kFrameRateOnBattery : kFrameRateOnMains;
}

bool PowerRules::sourceReported(PowerSource source)
{
    PowerState next = _state;
    next.source = source;
    return stateRead(next);
}

bool PowerRules::saverReported(bool on)
{
    PowerState next = _state;
    next.saver = on;
    return stateRead(next);
}

bool PowerRules::stateRead(const PowerState& state)
{
    const int before = frameRate();
    _state = state;
    return frameRate() != before;
}
