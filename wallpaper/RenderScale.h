#pragma once

// The scale one monitor's wallpaper is drawn at, chosen from what its frames cost.
//
// A wallpaper drawn at scale s fills a target of s x its monitor's size that is then upscaled
// onto the monitor, so its own cost falls with s squared while its picture stays whole. The
// choice is the largest of a few fixed steps whose frames stay within a budget: a quarter of the
// frame interval. A wallpaper is a background: on a GPU that leaves three quarters to the
// desktop's own windows; on a software renderer, where a frame's time is the time its rasterising
// threads spend on it, it holds the frame rate with time to spare and keeps the wallpaper to about
// half a core for two threads.
//
// Frames come in with their cost (the GPU's time, or the frame's own time where there are no
// timer queries), split into the wallpaper's own draw, which scales with the pixels, and the rest
// (the upscale and the present), which does not. Decisions are taken on the medians of the last
// kWindowFrames frames drawn at the current scale, so a stray slow frame moves nothing:
// - over budget: to the largest step predicted within it, down as far as the floor (or up, where
//   the upscale is what costs);
// - the step above predicted to cost at most kRaiseShare of the budget: up one step;
// - in between: stay (the hysteresis band).
// After a change the scale holds for kHold, so in a steady state it changes at most once in
// several seconds. While it settles (from restart() or a fall, until a window is within budget)
// it is quicker: decisions take kSettlingFrames frames, and a fall that follows a fall need not
// wait out the hold. Those frames are over budget because the last prediction fell short (or
// there was none yet), and each of them costs the desktop: a wallpaper that costs 20 times the
// budget at 1 would otherwise draw its whole first window, two seconds, at full size. A fall that undoes a raise doubles the wait before the next raise (up to
// kMaxHold), so a prediction that missed does not make the scale flap; a raise that holds
// makes it kHold again.
//
// Cheap wallpapers never leave 1, where drawing costs nothing extra.

#include <chrono>
#include <cstddef>

#include "renderer/FrameCostMeter.h"

// What one frame cost, in seconds: its total, and the part that grows with the pixels drawn.
using FrameCost = cocos2d::FrameCost;

class RenderScale {
public:
    using Clock = std::chrono::steady_clock;

    // Largest first. Each wallpaper's floor is the step at or just above the lowest scale at
    // which it still looks as it does at full size, as its file declares (LowestScale).
    static constexpr float kSteps[] = {1.0f, 0.85f, 0.7f, 0.6f, 0.5f, 0.4f};
    static constexpr std::size_t kStepCount = sizeof kSteps / sizeof kSteps[0];
    static constexpr double kBudgetShare = 0.25;  // of the frame interval
    static constexpr double kRaiseShare = 0.75;  // of the budget, predicted for the step above
    static constexpr Clock::duration kHold = std::chrono::seconds(5);
    static constexpr Clock::duration kMaxHold = std::chrono::seconds(80);
    static constexpr int kWindowFrames = 12;
    // While settling: the median of this many is enough to tell a frame that is many times over
    // budget, and one stray frame among them still moves nothing.
    static constexpr int kSettlingFrames = 4;
    // Frames not counted after a change: the first at a new size makes its target and, on a
    // software renderer, compiles the shader for it.
    static constexpr int kSettleFrames = 2;

    RenderScale() { restart(); }

    float scale() const { return kSteps[_step]; }
    std::size_t step() const { return _step; }

    // The floor: the lowest step at or above lowest (the last step for anything below it). Takes
    // effect at once, and from the next restart().
    void setLowest(float lowest);
    float lowest() const { return kSteps[_floor]; }
    static std::size_t floorFor(float lowest);

    // Back to 1, with the next decision taken as soon as a window of frames is in. What the
    // upscale costs stays known while the monitor keeps its size (forget() when it does not).
    void restart();
    void forget();

    // A frame drawn at scale drawnAt cost cost while frames were due every interval seconds. A
    // cost measured at another scale than the current one (timer queries are read a few frames
    // late) is not counted. True when the scale changed.
    bool addFrame(Clock::time_point now, float drawnAt, const FrameCost& cost, double interval);

    // The budget for frames due every interval seconds.
    static double budgetFor(double interval) { return kBudgetShare * interval; }
    // What a frame at step to would cost, from one that cost cost at step from; fixed is what the
    // upscale and present cost below 1 when from is 1 (and so did not show it), 0 if not known.
    static double predict(const FrameCost& cost, std::size_t from, std::size_t to, double fixed);
    // The largest step down to floor predicted within budget from a frame at step from; when none
    // is, the one predicted cheapest.
    static std::size_t stepWithin(const FrameCost& cost, std::size_t from, double fixed, double budget,
                                  std::size_t floor = kStepCount - 1);

private:
    FrameCost medianCost() const;
    void change(Clock::time_point now, std::size_t next);

    std::size_t _step = 0;
    std::size_t _floor = kStepCount - 1;
    FrameCost _costs[kWindowFrames] = {};
    int _counted = 0;        // frames counted at the current scale; the last kWindowFrames are kept
    int _settle = 0;         // frames still to skip
    double _fixed = 0.0;     // the upscale's and present's cost, last measured below 1
    bool _holding = false;
    bool _settling = true;   // since restart() or a fall, until a window is within budget
    bool _lastWasRaise = false;
    Clock::duration _raiseHold = kHold;
    Clock::time_point _holdUntil{};   // no change before
    Clock::time_point _raiseAfter{};  // no raise before
};
