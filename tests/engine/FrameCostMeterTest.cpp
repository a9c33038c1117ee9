#include <gtest/gtest.h>

#include "renderer/FrameCostMeter.h"

using cocos2d::FrameCost;
using cocos2d::FrameCostMeter;

namespace {

// Timed on the clock (no GL here, so no timer queries): every presented frame has its cost, and
// of the frames kept for a later present, one in kKeptPerTimed.
TEST(FrameCostMeter, EveryPresentedFrameIsTimedAndOneKeptFrameInSeveral)
{
    FrameCostMeter meter;
    FrameCost cost;
    float scale = 0.0f;
    meter.begin(0.5f);
    meter.drawn();
    meter.presented();
    ASSERT_TRUE(meter.take(cost, scale));
    EXPECT_EQ(scale, 0.5f);
    EXPECT_GE(cost.total, 0.0);
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= FrameCostMeter::kKeptPerTimed; ++i) {
            meter.begin(1.0f);
            meter.drawn();
            meter.kept();
            EXPECT_EQ(meter.take(cost, scale), i == FrameCostMeter::kKeptPerTimed) << "round " << round << ", frame " << i;
        }
    }
    EXPECT_EQ(scale, 1.0f);
}

} // namespace
