#pragma once

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"

namespace cocos2d {

using ccSchedulerFunc = std::function<void(float)>;

constexpr unsigned int CC_REPEAT_FOREVER = UINT_MAX - 1;

// Runs timed callbacks and per-frame updates once per Director frame.
//
// Timer timing: the first tick after scheduling only starts the timer's clock (its delta is not
// counted). Later ticks add their deltas; the callback fires once in the first tick at which the
// sum reaches the delay, then every interval, and the timer is removed after 1 + repeat firings.
//
// Callbacks may schedule and unschedule (themselves included) while the Scheduler ticks: changes
// made during a tick take effect after it.
class Scheduler : public Ref {
public:
    Scheduler();
    ~Scheduler() override;

    void update(float dt);

    void schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // Per-frame update: target->update(dt) every tick, lower priority first.
    template <typename T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(const void* target) const;

    void unscheduleAllForTarget(void* target);
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

private:
    struct Timer {
        ccSchedulerFunc callback;
        void* target = nullptr;
        std::string key;
        float interval = 0.0f;
        float delay = 0.0f;
        float elapsed = -1.0f;  // -1: the clock has not started
        unsigned int repeat = 0;
        unsigned int timesExecuted = 0;
        bool useDelay = false;
        bool paused = false;
        bool removed = false;

        void tick(float dt);
        bool runsForever() const { return repeat == CC_REPEAT_FOREVER; }
    };
    struct Update {
        ccSchedulerFunc callback;
        void* target = nullptr;
        int priority = 0;
        bool paused = false;
        bool removed = false;
    };

    void insertUpdate(Update&& update);
    void compact();

    std::vector<Timer> _timers;
    std::vector<Update> _updates;
    std::vector<Timer> _newTimers;   // scheduled during a tick
    std::vector<Update> _newUpdates;
    bool _ticking = false;
    bool _needsCompaction = false;
};

} // namespace cocos2d
