#include <gtest/gtest.h>

#include <chrono>

#include "platform/FrameGrid.h"

using cocos2d::FrameGrid;

namespace {

TEST(FrameGrid, StepsStayOnTheGridUntilAStallRestartsItFromNow)
{
    using ms = std::chrono::milliseconds;
    const FrameGrid::Clock::time_point t0 = FrameGrid::Clock::now();
    FrameGrid grid(ms(10));
    EXPECT_TRUE(grid.due(t0)) << "the first frame is due at once";
    struct Step {
        int drawnAt;  // ms after t0
        int nextAt;   // the deadline after it
    };
    const Step steps[] = {
        {0, 10},    // the grid starts from the first frame
        {10, 20},   // on time
        {23, 30},   // a little late: the next step is not pushed back
        {30, 40},
        {75, 85},   // a stall: from now, with no frames rushed to catch up
        {85, 95},
    };
    for (const Step& step : steps) {
        const auto at = t0 + ms(step.drawnAt);
        ASSERT_TRUE(grid.due(at)) << step.drawnAt;
        grid.drawn(at);
        EXPECT_EQ(grid.next(), t0 + ms(step.nextAt)) << step.drawnAt;
        EXPECT_FALSE(grid.due(t0 + ms(step.nextAt - 1))) << step.drawnAt;
    }
}

TEST(FrameGrid, ANewStepCountsFromTheLastDeadline)
{
    using ms = std::chrono::milliseconds;
    const FrameGrid::Clock::time_point t0 = FrameGrid::Clock::now();
    FrameGrid grid(ms(66));
    grid.drawn(t0);
    EXPECT_EQ(grid.next(), t0 + ms(66));
    grid.setStep(ms(16));
    EXPECT_EQ(grid.next(), t0 + ms(16)) << "faster from the frame drawn last, not after the old step";
    grid.setStep(ms(33));
    EXPECT_EQ(grid.next(), t0 + ms(33));
    grid.setStep(ms(33));
    EXPECT_EQ(grid.next(), t0 + ms(33)) << "the same step changes nothing";
}

} // namespace
