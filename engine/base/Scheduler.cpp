/*
 * Keeps two lists, keyed timers and priority-sorted updates, and walks both in update(), updates
 * first. While that walk runs, _ticking sends new entries to the pending lists and turns
 * unscheduling into a removed flag, so the entry and callback being run stay in place. Afterwards
 * update() merges the pending entries and compact() erases the flagged ones. Targets are bare
 * pointers used for matching and are not retained here, so a target must be unscheduled before it
 * dies.
 */
#include "base/Scheduler.h"

#include <algorithm>

namespace cocos2d {

Scheduler::Scheduler()
{
    _timers.reserve(8);
    _updates.reserve(8);
}

Scheduler::~Scheduler() = default;

void Scheduler::Timer::tick(float dt)
{
    // The negative start value marks a fresh timer: with dt 0.2 the first tick sets elapsed to 0
    // and the second brings it to 0.2.
    if (elapsed < 0.0f) {
        elapsed = 0.0f;
        timesExecuted = 0;
        return;
    }
    elapsed += dt;

    if (useDelay) {
        if (elapsed < delay)
            return;
        ++timesExecuted;
        callback(elapsed);
        // The overshoot carries into the first interval: a delay of 0.5 with ticks of 0.2 fires at
        // 0.6 and leaves 0.1.
        elapsed -= delay;
        useDelay = false;
        // The delayed firing counts as well: with repeat 2 the timer is removed once timesExecuted
        // reaches 3.
        if (!runsForever() && timesExecuted > repeat)
            removed = true;
        return;  // at most one firing per tick
    }

    // An interval of 0 means every tick.
    if (elapsed >= interval) {
        ++timesExecuted;
        callback(interval > 0.0f ? interval : elapsed);
        // Leftover time is kept, so a long frame is caught up one firing per tick: interval 0.1
        // and elapsed 0.35 leave 0.25, and the next tick fires again.
        elapsed = interval > 0.0f ? elapsed - interval : 0.0f;
        if (!runsForever() && timesExecuted > repeat)
            removed = true;
    }
}

void Scheduler::update(float dt)
{
    _ticking = true;

    // Index loops: a callback may append to the pending lists but never to these two vectors.
    for (size_t i = 0; i < _updates.size(); ++i) {
        Update& u = _updates[i];
        // The flags are read right before the call, so an entry paused or unscheduled by an
        // earlier callback is skipped in this same walk.
        if (!u.paused && !u.removed)
            u.callback(dt);
    }
    for (size_t i = 0; i < _timers.size(); ++i) {
        Timer& t = _timers[i];
        if (t.paused || t.removed)
            continue;
        t.tick(dt);
        if (t.removed)
            _needsCompaction = true;
    }

    _ticking = false;

    // Must come after both loops, because inserting can move the elements that u and t refer to.
    for (Update& u : _newUpdates)
        insertUpdate(std::move(u));
    _newUpdates.clear();
    for (Timer& t : _newTimers)
        _timers.push_back(std::move(t));
    _newTimers.clear();

    if (_needsCompaction)
        compact();
}

void Scheduler::compact()
{
    // remove_if keeps the survivors in order, so _updates stays sorted by priority.
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [](const Timer& t) { return t.removed; }), _timers.end());
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), [](const Update& u) { return u.removed; }), _updates.end());
    _needsCompaction = false;
}

void Scheduler::schedule(const ccSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    // Rescheduling an existing key only changes its timing, as long as it is still alive.
    auto reschedule = [&](std::vector<Timer>& list) {
        for (Timer& t : list) {
            if (!t.removed && t.target == target && t.key == key) {
                // The interval is the one argument taken over; the stored callback, delay, repeat
                // count and elapsed time stay.
                t.interval = interval;
                return true;
            }
        }
        return false;
    };
    if (reschedule(_timers) || reschedule(_newTimers))
        return;

    Timer t;
    t.callback = callback;
    t.target = target;
    t.key = key;
    t.interval = interval;
    t.delay = delay;
    t.repeat = repeat;
    t.useDelay = delay > 0.0f;
    // A timer added to an already paused target starts paused, whatever the caller passed.
    t.paused = paused || isTargetPaused(target);
    (_ticking ? _newTimers : _timers).push_back(std::move(t));
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    for (Timer& t : _timers) {
        if (t.target == target && t.key == key && !t.removed) {
            t.removed = true;
            _needsCompaction = true;
        }
    }
    // Pending entries can be erased at once, since the loops in update() do not walk this list.
    _newTimers.erase(std::remove_if(_newTimers.begin(), _newTimers.end(),
                                    [&](const Timer& t) { return t.target == target && t.key == key; }),
                     _newTimers.end());
    if (!_ticking && _needsCompaction)
        compact();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    auto match = [&](const Timer& t) { return !t.removed && t.target == target && t.key == key; };
    return std::any_of(_timers.begin(), _timers.end(), match) || std::any_of(_newTimers.begin(), _newTimers.end(), match);
}

void Scheduler::insertUpdate(Update&& update)
{
    // upper_bound places the entry behind those of equal priority, so they run in the order they
    // were inserted: a new 0 in -1, 0, 5 goes right before the 5.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), update.priority,
                                [](int priority, const Update& u) { return priority < u.priority; });
    _updates.insert(pos, std::move(update));
}

void Scheduler::schedulePerFrame(const ccSchedulerFunc& callback, void* target, int priority, bool paused)
{
    // One live update per target: a second request is ignored, even with another priority. Entries
    // flagged as removed do not count, so a callback can unschedule and schedule again.
    if (isUpdateScheduled(target))
        return;
    Update u;
    u.callback = callback;
    u.target = target;
    u.priority = priority;
    u.paused = paused;
    if (_ticking)
        _newUpdates.push_back(std::move(u));
    else
        insertUpdate(std::move(u));
}

void Scheduler::unscheduleUpdate(void* target)
{
    for (Update& u : _updates) {
        if (u.target == target && !u.removed) {
            u.removed = true;
            _needsCompaction = true;
        }
    }
    _newUpdates.erase(std::remove_if(_newUpdates.begin(), _newUpdates.end(),
                                     [&](const Update& u) { return u.target == target; }),
                      _newUpdates.end());
    if (!_ticking && _needsCompaction)
        compact();
}

bool Scheduler::isUpdateScheduled(const void* target) const
{
    auto match = [&](const Update& u) { return !u.removed && u.target == target; };
    return std::any_of(_updates.begin(), _updates.end(), match) || std::any_of(_newUpdates.begin(), _newUpdates.end(), match);
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    unscheduleUpdate(target);
    for (Timer& t : _timers) {
        if (t.target == target && !t.removed) {
            t.removed = true;
            _needsCompaction = true;
        }
    }
    _newTimers.erase(std::remove_if(_newTimers.begin(), _newTimers.end(), [&](const Timer& t) { return t.target == target; }),
                     _newTimers.end());
    if (!_ticking && _needsCompaction)
        compact();
}

template <typename List>
static void setPaused(List& list, void* target, bool paused)
{
    for (auto& entry : list)
        if (entry.target == target)
            entry.paused = paused;
}

void Scheduler::pauseTarget(void* target)
{
    setPaused(_timers, target, true);
    setPaused(_updates, target, true);
    // Includes the pending lists, so a pause made in a callback also reaches what was scheduled
    // earlier in that tick.
    setPaused(_newTimers, target, true);
    setPaused(_newUpdates, target, true);
}

void Scheduler::resumeTarget(void* target)
{
    setPaused(_timers, target, false);
    setPaused(_updates, target, false);
    setPaused(_newTimers, target, false);
    setPaused(_newUpdates, target, false);
}

bool Scheduler::isTargetPaused(const void* target) const
{
    // The first live entry found answers for the whole target, updates before timers.
    for (const Update& u : _updates)
        if (u.target == target && !u.removed)
            return u.paused;
    for (const Timer& t : _timers)
        if (t.target == target && !t.removed)
            return t.paused;
    return false;
}

} // namespace cocos2d
