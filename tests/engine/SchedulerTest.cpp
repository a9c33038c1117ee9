/*
 * Drives a Scheduler by hand with chosen deltas, so timing is exact and no real time passes.
 * Timers are registered under a target address and a key, and counters or logs filled by the
 * callbacks show in which update they ran. A timer's first update starts its clock without
 * counting the delta, which is why many sequences begin with a tick that fires nothing. Per-frame
 * updates go through a separate registration ordered by priority.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Scheduler.h"

using cocos2d::Scheduler;

namespace {

struct DelayCase {
    const char* name;
    float delay;
    std::vector<float> deltas;
    int firesAtTick;  // index into deltas, -1 for never
};

// The one-shot timer the program uses for its delayed maximize: interval 0, repeat 0.
class OneShotTimer : public ::testing::TestWithParam<DelayCase> {};

TEST_P(OneShotTimer, FiresOnceAtTheFirstTickWhoseSumReachesTheDelay)
{
    const DelayCase& c = GetParam();
    auto* scheduler = new Scheduler();
    std::vector<int> firedAt;
    // The callback captures tick by reference, so it records the index of the update that is
    // running when it fires.
    int tick = 0;
    // Serves as an identity: the tests use its address and never read its value.
    int target;
    scheduler->schedule([&](float) { firedAt.push_back(tick); }, &target, 0.0f, 0, c.delay, false, "Maximize");
    for (; tick < static_cast<int>(c.deltas.size()); ++tick)
        scheduler->update(c.deltas[static_cast<size_t>(tick)]);

    if (c.firesAtTick < 0) {
        EXPECT_TRUE(firedAt.empty());
        // A timer that has not reached its delay must still be registered, not dropped.
        EXPECT_TRUE(scheduler->isScheduled("Maximize", &target));
    } else {
        ASSERT_EQ(firedAt.size(), 1u);
        EXPECT_EQ(firedAt[0], c.firesAtTick);
        EXPECT_FALSE(scheduler->isScheduled("Maximize", &target)) << "repeat 0 is used up after one firing";
    }
    scheduler->release();
}

INSTANTIATE_TEST_SUITE_P(Timing, OneShotTimer, ::testing::Values(
    // The first tick only starts the clock: its 5 s are not counted.
    DelayCase{"first_tick_not_counted", 1.0f, {5.0f, 0.5f, 0.4f}, -1},
    DelayCase{"reaches_exactly", 1.0f, {0.0f, 0.5f, 0.5f, 0.5f}, 2},
    DelayCase{"sixty_hz", 1.0f, std::vector<float>(62, 0.25f), 4},
    DelayCase{"one_long_frame", 1.0f, {0.016f, 3.0f, 0.016f, 0.016f}, 1},
    DelayCase{"never_enough", 1.0f, {0.016f, 0.3f, 0.3f, 0.3f}, -1},
    DelayCase{"zero_deltas_while_restarting", 1.0f, {0.1f, 0.0f, 0.0f, 0.6f, 0.0f, 0.6f}, 5}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return std::string(info.param.name); });

TEST(Scheduler, RepeatingTimerFiresEveryIntervalAndStopsAfterRepeatPlusOne)
{
    Scheduler scheduler;
    int fired = 0;
    int target;
    scheduler.schedule([&](float) { ++fired; }, &target, 0.5f, 2, 0.0f, false, "tick");
    // The zero starts the clock, the next three steps of 0.5 fire, and the last two must find the
    // timer gone.
    const float deltas[] = {0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (float dt : deltas)
        scheduler.update(dt);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(scheduler.isScheduled("tick", &target));
}

TEST(Scheduler, PausedTargetsDoNotAdvance)
{
    Scheduler scheduler;
    int fired = 0;
    int target;
    scheduler.schedule([&](float) { ++fired; }, &target, 0.0f, 0, 1.0f, false, "k");
    // Uses up the clock-starting tick before the pause; otherwise the 1.0 after the resume would
    // be the uncounted one and nothing would fire.
    scheduler.update(0.0f);
    scheduler.pauseTarget(&target);
    for (int i = 0; i < 10; ++i)
        scheduler.update(1.0f);
    EXPECT_EQ(fired, 0);
    scheduler.resumeTarget(&target);
    scheduler.update(1.0f);
    EXPECT_EQ(fired, 1);
}

// Has the update(float) method that scheduleUpdate calls; the log is borrowed and must outlive the
// registration.
struct Recorder {
    std::vector<int>* log;
    int id;
    void update(float) { log->push_back(id); }
};

TEST(Scheduler, PerFrameUpdatesRunByPriorityAndStopWhenUnscheduled)
{
    Scheduler scheduler;
    std::vector<int> log;
    Recorder a{&log, 1}, b{&log, 2}, c{&log, 3};
    // Registered ahead of the lower priority -1, so the expected 1, 2, 3 cannot come from
    // registration order alone.
    scheduler.scheduleUpdate(&b, 5, false);
    scheduler.scheduleUpdate(&a, -1, false);
    scheduler.scheduleUpdate(&c, 5, false);  // same priority: after b, in order of registration
    scheduler.update(0.016f);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));

    log.clear();
    scheduler.unscheduleAllForTarget(&b);
    scheduler.update(0.016f);
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
}

TEST(Scheduler, CallbacksMayUnscheduleThemselvesAndScheduleOthersMidTick)
{
    Scheduler scheduler;
    int target;
    int first = 0, second = 0;
    scheduler.schedule(
        [&](float) {
            ++first;
            // Without this, the endlessly repeating timer would run again in later ticks and first
            // would pass 1.
            scheduler.unschedule("first", &target);
            scheduler.schedule([&](float) { ++second; }, &target, 0.0f, cocos2d::CC_REPEAT_FOREVER, 0.0f, false, "second");
        },
        &target, 0.0f, cocos2d::CC_REPEAT_FOREVER, 0.0f, false, "first");
    for (int i = 0; i < 5; ++i)
        scheduler.update(0.1f);
    EXPECT_EQ(first, 1);
    // first fires in tick 2 and schedules second; tick 3 starts its clock; ticks 4 and 5 fire it.
    EXPECT_EQ(second, 2);
}

} // namespace
