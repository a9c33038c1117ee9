#include <gtest/gtest.h>

#include <cmath>

#include "StubView.h"
#include "base/AutoreleasePool.h"
#include "wallpaper/ShaderNode.h"

namespace {

// Without a GPU the node has no program, but its clock is plain arithmetic. The file does not
// exist, so it declares no loop period and the node keeps the plain clock.
class ShaderClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        installStubView();
        node = ShaderNode::fromShaderFiles("", "Shaders/Plain_Clock.fsh");
        node->retain();
        cocos2d::AutoreleasePool::getInstance()->clear();
    }
    void TearDown() override
    {
        node->release();
        resetDirector();
    }
    ShaderNode* node = nullptr;
};

TEST_F(ShaderClock, KeepsItsTrueRateOverThirtyDaysAtSixtyFramesPerSecond)
{
    const float frame = 1.0f / 60.0f;
    const long long frames = 30LL * 24 * 3600 * 60;
    double truth = 0.0;
    float lastSeen = 0.0f;
    long long stalls = 0;
    for (long long i = 0; i < frames; ++i) {
        node->update(frame);
        truth += frame;
        // Checked once per simulated minute: the float clock must still move and stay on time.
        if (i % 3600 == 3599) {
            if (node->getElapsed() <= lastSeen)
                ++stalls;
            lastSeen = node->getElapsed();
        }
    }
    // A plain float sum stops at 524288 s (six days); the true time is 2592000 s.
    EXPECT_EQ(stalls, 0);
    const double ulp = std::nextafter(static_cast<float>(truth), 1e30f) - static_cast<float>(truth);
    EXPECT_NEAR(node->getElapsed(), truth, ulp);
    EXPECT_NEAR(node->getElapsed(), 2592000.0, 1.0);
}

TEST_F(ShaderClock, StartsAtZeroAndAddsEachDelta)
{
    EXPECT_EQ(node->getElapsed(), 0.0f);
    node->update(0.25f);
    node->update(0.5f);
    EXPECT_EQ(node->getElapsed(), 0.75f);
}

} // namespace
