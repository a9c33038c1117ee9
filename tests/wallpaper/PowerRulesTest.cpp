#include <gtest/gtest.h>

#include "wallpaper/PowerRules.h"

namespace {

// What the machine does, and what the platform hears of it. The machine's own state changes with
// each step; the platform is told only what the step says (a change made asleep is told nothing
// until the resume, when the platform reads the whole state anew).
enum class Heard { Nothing, Source, Saver, WholeState };

struct Step {
    const char* what;
    PowerState machine;
    Heard heard;
    int frameRate;
    bool changed;
};

constexpr PowerState kMains{PowerSource::Mains, false};
constexpr PowerState kBattery{PowerSource::Battery, false};
constexpr PowerState kBatterySaving{PowerSource::Battery, true};
constexpr PowerState kMainsSaving{PowerSource::Mains, true};

void play(const Step* steps, std::size_t count)
{
    PowerRules rules;
    for (std::size_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        bool changed = false;
        switch (step.heard) {
        case Heard::Nothing: break;
        case Heard::Source: changed = rules.sourceReported(step.machine.source); break;
        case Heard::Saver: changed = rules.saverReported(step.machine.saver); break;
        case Heard::WholeState: changed = rules.resumed(step.machine); break;
        }
        EXPECT_EQ(rules.frameRate(), step.frameRate) << step.what;
        EXPECT_EQ(changed, step.changed) << step.what;
    }
}

TEST(PowerRules, FrameRateFollowsTheSourceAndTheSaverThroughSleepAndResume)
{
    const Step steps[] = {
        {"started on mains", kMains, Heard::WholeState, 60, false},
        {"unplugged", kBattery, Heard::Source, 30, true},
        {"battery saver comes on", kBatterySaving, Heard::Saver, 15, true},
        // Windows turns its saver off a moment after the plug goes in; until then it is on.
        {"plugged in, saver still on", kMainsSaving, Heard::Source, 15, false},
        {"the saver goes off", kMains, Heard::Saver, 60, true},
        {"unplugged again", kBattery, Heard::Source, 30, true},
        {"plugged in: 60 at once", kMains, Heard::Source, 60, true},
        // Asleep on mains, unplugged in the bag: nothing is told until the resume reads it.
        {"asleep, unplugged", kBattery, Heard::Nothing, 60, false},
        {"resumed on battery", kBattery, Heard::WholeState, 30, true},
        {"asleep, plugged in", kMains, Heard::Nothing, 30, false},
        {"resumed on mains", kMains, Heard::WholeState, 60, true},
        {"asleep, unplugged, the saver on", kBatterySaving, Heard::Nothing, 60, false},
        {"resumed on battery with the saver", kBatterySaving, Heard::WholeState, 15, true},
        {"the saver goes off on battery", kBattery, Heard::Saver, 30, true},
        {"a source told twice", kBattery, Heard::Source, 30, false},
        // The user's power-saver profile on a desktop: saving wins over mains.
        {"plugged in", kMains, Heard::Source, 60, true},
        {"power-saver chosen on mains", kMainsSaving, Heard::Saver, 15, true},
    };
    play(steps, sizeof steps / sizeof steps[0]);
}

} // namespace
