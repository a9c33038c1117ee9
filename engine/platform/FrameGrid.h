#pragma once

#include <chrono>

namespace cocos2d {

// When frames are due: on a grid of fixed steps, so that a frame that comes a little late does
// not push the ones after it back (sleep overshoot never lowers the rate, and a 60 Hz compositor
// gets every one of its frames), and after a stall (a menu, a switch, a hidden monitor) the grid
// restarts from now instead of rushing to catch up. The run loop paces the Director with one; a
// program that paces its monitors itself keeps one per monitor.
class FrameGrid {
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameGrid(Clock::duration step = Clock::duration::zero()) : _step(step) {}

    // The next deadline moves with the step: a step after the last deadline, so a faster rate
    // (a laptop plugged in again) takes effect at once rather than after the old, longer step.
    void setStep(Clock::duration step)
    {
        _next += step - _step;
        _step = step;
    }
    Clock::duration step() const { return _step; }

    // The step's deadline: a frame may be drawn from then on.
    Clock::time_point next() const { return _next; }
    bool due(Clock::time_point now) const { return now >= _next; }
    // A frame was drawn at now: the next one is due a step after the last deadline, or a step
    // after now when that deadline has already passed.
    void drawn(Clock::time_point now)
    {
        _next += _step;
        if (_next <= now)
            _next = now + _step;
    }

private:
    Clock::duration _step;
    Clock::time_point _next{};
};

} // namespace cocos2d
