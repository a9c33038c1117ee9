#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "wallpaper/RenderScale.h"

namespace {

using Clock = RenderScale::Clock;
using ms = std::chrono::duration<double, std::milli>;

constexpr double kSixtieth = 1.0 / 60.0;

// A wallpaper whose frames cost pixels x s^2 plus, below 1, a fixed upscale and present.
struct Model {
    double pixelsMs;
    double upscaleMs;
    FrameCost at(float s) const
    {
        const double scaled = pixelsMs * s * s / 1000.0;
        return FrameCost{scaled + (s < 1.0f ? upscaleMs / 1000.0 : 0.0), scaled};
    }
};

struct Change {
    double second;
    float scale;
};

// Draws frames every interval for seconds, each costing what model says at the scale in force,
// and returns the changes.
std::vector<Change> run(RenderScale& choice, Clock::time_point& now, double seconds, double interval,
                        const Model& model)
{
    std::vector<Change> changes;
    const Clock::time_point start = now;
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    while (now - start < std::chrono::duration<double>(seconds)) {
        const float s = choice.scale();
        if (choice.addFrame(now, s, model.at(s), interval))
            changes.push_back({std::chrono::duration<double>(now - start).count(), choice.scale()});
        now += step;
    }
    return changes;
}

TEST(RenderScale, SettlesOnTheLargestStepWithinTheBudgetAndHoldsIt)
{
    struct Case {
        const char* wallpaper;
        Model model;
        double interval;
        float settled;
    };
    // The budget is a quarter of the interval: 4.17 ms at 60 frames/s, 8.3 ms at 30.
    const Case cases[] = {
        {"cheap: within budget at 1", {3.0, 0.5}, kSixtieth, 1.0f},
        {"just within at 1", {4.15, 0.5}, kSixtieth, 1.0f},
        {"a little over", {4.75, 0.25}, kSixtieth, 0.85f},      // 3.45 + 0.25 at 0.85
        {"over", {6.0, 0.5}, kSixtieth, 0.7f},                  // 0.85 would be 4.85
        {"well over", {10.0, 0.25}, kSixtieth, 0.6f},           // 3.85 at 0.6, 5.15 at 0.7
        {"far over: the floor", {40.0, 0.5}, kSixtieth, 0.4f},  // 7 ms even there
        {"over at 60, within at 30", {6.0, 0.5}, 2 * kSixtieth, 1.0f},
        // Over at 1, and every step below dearer still: back to 1.
        {"the upscale dearer than the shader", {4.5, 6.0}, kSixtieth, 1.0f},
    };
    for (const Case& c : cases) {
        RenderScale choice;
        Clock::time_point now{};
        const std::vector<Change> changes = run(choice, now, 60.0, c.interval, c.model);
        EXPECT_EQ(choice.scale(), c.settled) << c.wallpaper;
        EXPECT_LE(changes.size(), 2u) << c.wallpaper;
        if (!changes.empty()) {
            EXPECT_LT(changes[0].second, 0.5) << c.wallpaper << ": the first decision waits only for its window";
        }
        for (std::size_t i = 1; i < changes.size(); ++i)
            EXPECT_GE(changes[i].second - changes[i - 1].second, 5.0) << c.wallpaper << ": change " << i;
    }
}

TEST(RenderScale, ComesBackUpWhenFramesGetCheaperAndDownWhenDearer)
{
    RenderScale choice;
    Clock::time_point now{};
    // A busy machine makes the frames dear, then they are cheap again: back to 1 a step at a
    // time, one step per hold, and the upscale's cost does not keep it below 1.
    std::vector<Change> changes = run(choice, now, 10.0, kSixtieth, {10.0, 0.5});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].scale, 0.6f);
    changes = run(choice, now, 30.0, kSixtieth, {3.0, 0.5});
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].scale, 0.7f);
    EXPECT_EQ(changes[1].scale, 0.85f);
    EXPECT_EQ(changes[2].scale, 1.0f);
    EXPECT_GE(changes[1].second - changes[0].second, 5.0);
    EXPECT_GE(changes[2].second - changes[1].second, 5.0);
    // Dearer again: straight down to the step the budget allows, in one change, counting the
    // upscale it measured below 1 (0.5 would be 5 + 0.5 ms, 0.4 is 3.2 + 0.5).
    changes = run(choice, now, 10.0, kSixtieth, {20.0, 0.5});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].scale, 0.4f);
}

TEST(RenderScale, AFallThatFellShortGoesOnDownWithoutWaitingOutTheHold)
{
    // Half of what this shader costs does not shrink with its pixels, so each fall, predicted from
    // the pixels, still leaves it over budget: 1 -> 0.7 (4.97 ms) -> 0.6 (4.58) -> 0.5 (4.25) ->
    // 0.4 (3.98, within).
    struct Sticky {
        FrameCost at(float s) const
        {
            const double scaled = 0.006 * (0.5 + 0.5 * s * s);
            return FrameCost{scaled + (s < 1.0f ? 0.0005 : 0.0), scaled};
        }
    } model;
    RenderScale choice;
    Clock::time_point now{};
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSixtieth));
    std::vector<Change> changes;
    for (int i = 0; i < 60 * 60; ++i, now += frame) {
        const float s = choice.scale();
        if (choice.addFrame(now, s, model.at(s), kSixtieth))
            changes.push_back({i / 60.0, choice.scale()});
    }
    const float falls[] = {0.7f, 0.6f, 0.5f, 0.4f};
    ASSERT_EQ(changes.size(), 4u);
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].scale, falls[i]) << i;
    // Two frames skipped and four counted at each scale: a sixth of a second each, not a hold.
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_LT(changes[i].second, (i + 1) * 0.15) << i;
}

TEST(RenderScale, TheFloorIsTheStepAtOrAboveTheWallpapersLowestScaleWhateverTheCost)
{
    struct Case {
        float lowest;  // as the file declares it
        float floor;
    };
    const Case cases[] = {
        {0.4f, 0.4f}, {0.6f, 0.6f}, {0.55f, 0.6f}, {0.85f, 0.85f}, {1.0f, 1.0f}, {0.1f, 0.4f}, {0.7f, 0.7f},
    };
    for (const Case& c : cases) {
        RenderScale choice;
        choice.setLowest(c.lowest);
        EXPECT_EQ(choice.lowest(), c.floor) << c.lowest;
        Clock::time_point now{};
        run(choice, now, 30.0, kSixtieth, {1000.0, 5.0});
        EXPECT_EQ(choice.scale(), c.floor) << c.lowest;
    }
    // A floor raised under the scale (another wallpaper's file) lifts it at once.
    RenderScale choice;
    Clock::time_point now{};
    run(choice, now, 10.0, kSixtieth, {1000.0, 5.0});
    ASSERT_EQ(choice.scale(), 0.4f);
    choice.setLowest(0.85f);
    EXPECT_EQ(choice.scale(), 0.85f);
}

TEST(RenderScale, StraySlowFramesAndLateCostsOfAnotherScaleMoveNothing)
{
    RenderScale choice;
    Clock::time_point now{};
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSixtieth));
    const FrameCost cheap{0.002, 0.002};
    const FrameCost stall{0.200, 0.200};
    for (int i = 0; i < 600; ++i, now += frame) {
        // Every fifth frame stalls (another program took the cores for a moment), and a cost read
        // late from before a change comes in now and then at a scale not in force.
        EXPECT_FALSE(choice.addFrame(now, 1.0f, i % 5 == 4 ? stall : cheap, kSixtieth)) << i;
        EXPECT_FALSE(choice.addFrame(now, 0.5f, stall, kSixtieth)) << i;
    }
    EXPECT_EQ(choice.scale(), 1.0f);
}

TEST(RenderScale, HysteresisKeepsAStepThatIsNeitherOverBudgetNorClearlyCheapEnoughToRaise)
{
    // At 0.7, with the budget 4.17 ms: costs (scaled, total) and the decision after a hold.
    struct Case {
        double scaledMs;
        double totalMs;
        float after;
    };
    const Case cases[] = {
        {3.75, 4.25, 0.6f},  // over budget: down
        {3.0, 3.5, 0.7f},    // within, but 0.85 would be 4.4 + 0.5: stay
        {2.0, 2.5, 0.7f},    // 0.85 would be 2.95 + 0.5 = 3.45 > 0.75 x 4.17: still stay
        {1.5, 2.0, 0.85f},   // 0.85 would be 2.2 + 0.5 = 2.7: up one step
    };
    for (const Case& c : cases) {
        RenderScale choice;
        Clock::time_point now{};
        run(choice, now, 1.0, kSixtieth, {6.0, 0.5});
        ASSERT_EQ(choice.scale(), 0.7f);
        const FrameCost cost{c.totalMs / 1000.0, c.scaledMs / 1000.0};
        const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSixtieth));
        float scale = choice.scale();
        for (int i = 0; i < 60 * 10 && scale == 0.7f; ++i, now += frame) {
            choice.addFrame(now, scale, cost, kSixtieth);
            scale = choice.scale();
        }
        EXPECT_EQ(scale, c.after) << c.scaledMs << " / " << c.totalMs;
    }
}

TEST(RenderScale, AMissedRaiseDoublesTheHoldSoTheScaleDoesNotFlap)
{
    // Within budget at 0.85 and predicted within at 1, but 1 costs more than its pixels say
    // (say the present at full size is dear): it tries 1, falls back, and tries again ever later.
    struct Flaky {
        FrameCost at(float s) const
        {
            return s == 1.0f ? FrameCost{0.00475, 0.00475} : FrameCost{0.0018 + 0.00025, 0.0018};
        }
    } model;
    RenderScale choice;
    Clock::time_point now{};
    std::vector<double> raises;
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSixtieth));
    for (int i = 0; i < 60 * 300; ++i, now += frame) {
        const float s = choice.scale();
        if (choice.addFrame(now, s, model.at(s), kSixtieth) && choice.scale() == 1.0f)
            raises.push_back(i / 60.0);
    }
    // Raises at 5, 20, 45, 90, 175 and 260 s: each back down after one hold, the waits between
    // them doubling to the longest.
    ASSERT_GE(raises.size(), 4u);
    EXPECT_LE(raises.size(), 6u);
    for (std::size_t i = 2; i < raises.size(); ++i)
        EXPECT_GE(raises[i] - raises[i - 1], raises[i - 1] - raises[i - 2] - 0.1) << i;
    EXPECT_GT(raises[3] - raises[2], 2.0 * (raises[1] - raises[0]));
    EXPECT_LE(raises.back() - raises[raises.size() - 2], 80.0 + 5.0 + 1.0);
}

TEST(RenderScale, RestartGoesBackToOneAndDecidesAtOnce)
{
    RenderScale choice;
    Clock::time_point now{};
    run(choice, now, 1.0, kSixtieth, {40.0, 0.5});
    ASSERT_EQ(choice.scale(), 0.4f);
    choice.restart();
    EXPECT_EQ(choice.scale(), 1.0f);
    // A dear wallpaper shown right after: no hold from the last one's change.
    const std::vector<Change> changes = run(choice, now, 1.0, kSixtieth, {10.0, 0.5});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].scale, 0.6f);
}

} // namespace
