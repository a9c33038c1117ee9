/*
 * Turns measured frame costs into an index into kSteps, where a higher index means a smaller
 * picture. addFrame() drops frames drawn at another scale and the first ones after a change,
 * gathers the rest in a ring, and compares their median with the budget; change() then moves the
 * step and sets the hold times. Each move of the step empties the ring, so a median never mixes
 * costs of two scales.
 */
#include "wallpaper/RenderScale.h"

#include <algorithm>

void RenderScale::restart()
{
    // _fixed and _floor are left as they are, and the old hold times need no reset because they
    // are read only while _holding is true.
    _step = 0;
    _counted = 0;
    _settle = kSettleFrames;
    _holding = false;
    _settling = true;
    _lastWasRaise = false;
    _raiseHold = kHold;
}

void RenderScale::forget()
{
    _fixed = 0.0;
}

double RenderScale::predict(const FrameCost& cost, std::size_t from, std::size_t to, double fixed)
{
    // With 8 ms scaled at step 0 and 1 ms fixed, scale 0.5 is predicted at 8 x 0.25 + 1 = 3 ms.
    const double ratio = static_cast<double>(kSteps[to]) / kSteps[from];
    if (to == 0)
        return cost.scaled * ratio * ratio;
    // Below 1 the upscale and present cost what they cost at any other step below 1.
    const double rest = from == 0 ? fixed : cost.total - cost.scaled;
    return cost.scaled * ratio * ratio + rest;
}

std::size_t RenderScale::floorFor(float lowest)
{
    std::size_t floor = 0;
    // For 0.65 this stops at index 2 (0.7), since 0.6 is already below it.
    while (floor + 1 < kStepCount && kSteps[floor + 1] >= lowest)
        ++floor;
    return floor;
}

void RenderScale::setLowest(float lowest)
{
    _floor = floorFor(lowest);
    if (_step > _floor) {
        _step = _floor;
        _counted = 0;
        _settle = kSettleFrames;
    }
}

std::size_t RenderScale::stepWithin(const FrameCost& cost, std::size_t from, double fixed, double budget,
                                    std::size_t floor)
{
    std::size_t cheapest = 0;
    double least = predict(cost, from, 0, fixed);
    // The scan starts at full size whatever from is, so the first fit is the largest and the
    // answer may lie above the current step.
    for (std::size_t step = 0; step <= floor && step < kStepCount; ++step) {
        const double predicted = predict(cost, from, step, fixed);
        if (predicted <= budget)
            return step;
        if (predicted < least) {
            least = predicted;
            cheapest = step;
        }
    }
    return cheapest;
}

FrameCost RenderScale::medianCost() const
{
    double totals[kWindowFrames];
    double scaled[kWindowFrames];
    // Totals and scaled parts are ranked separately, so the pair may come from two frames. With
    // four frames, index 2 picks the third smallest.
    const int n = std::min(_counted, kWindowFrames);
    for (int i = 0; i < n; ++i) {
        totals[i] = _costs[i].total;
        scaled[i] = _costs[i].scaled;
    }
    std::nth_element(totals, totals + n / 2, totals + n);
    std::nth_element(scaled, scaled + n / 2, scaled + n);
    return FrameCost{totals[n / 2], scaled[n / 2]};
}

bool RenderScale::addFrame(Clock::time_point now, float drawnAt, const FrameCost& cost, double interval)
{
    if (drawnAt != scale())
        return false;
    if (_settle > 0) {
        --_settle;
        return false;
    }
    _costs[_counted % kWindowFrames] = cost;
    ++_counted;
    const bool held = _holding && now < _holdUntil;
    // Frames inside a hold still enter the ring, so a decision can follow as soon as the hold
    // ends.
    if (_counted < (_settling ? kSettlingFrames : kWindowFrames) || (held && !_settling))
        return false;

    const FrameCost median = medianCost();
    if (_step > 0)
        _fixed = median.total - median.scaled;
    const double budget = budgetFor(interval);
    std::size_t next = _step;
    if (median.total > budget) {
        next = stepWithin(median, _step, _fixed, budget, _floor);
        // Settling inside a hold: only a further fall is taken at once.
        if (held && next <= _step)
            return false;
    } else if (_settling) {
        // Within budget: settled. From here on decisions take whole windows and keep the hold.
        _settling = false;
        return false;
    } else if (_step > 0 && !(_holding && now < _raiseAfter) &&
               predict(median, _step, _step - 1, _fixed) <= kRaiseShare * budget) {
        next = _step - 1;
    } else if (_lastWasRaise) {
        // The last raise has held for a whole hold: the next may come as soon again.
        _raiseHold = kHold;
        _lastWasRaise = false;
    }
    if (next == _step)
        return false;
    change(now, next);
    return true;
}

void RenderScale::change(Clock::time_point now, std::size_t next)
{
    const bool raise = next < _step;
    // Falls that each follow a raise stretch the wait from 5 s to 10, 20, 40 and at most 80.
    if (!raise && _lastWasRaise)
        _raiseHold = std::min(_raiseHold * 2, kMaxHold);
    _lastWasRaise = raise;
    _settling = !raise;
    _step = next;
    _counted = 0;
    _settle = kSettleFrames;
    _holding = true;
    _holdUntil = now + kHold;
    _raiseAfter = now + (raise ? kHold : _raiseHold);
}
