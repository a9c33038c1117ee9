/*
 * Checks how a frame size in pixels becomes a design size that stays 320 points high, against a
 * stub view and the Director it is installed on. A table of frame sizes covers the design size and
 * the viewport, while the other fixture starts from one 1920 x 1080 view and resizes it or maps
 * points through it. Both fixtures end the Director after a test, since it is a singleton.
 */
#include <gtest/gtest.h>

#include "StubView.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"

using namespace cocos2d;

namespace {

struct PolicyCase {
    float frameW, frameH;
    float designW, designH;  // expected after the fixed-height policy
};

class FixedHeight : public ::testing::TestWithParam<PolicyCase> {
protected:
    void TearDown() override { resetDirector(); }
};

class FixedHeightResize : public ::testing::Test {
protected:
    void TearDown() override { resetDirector(); }
};

TEST_P(FixedHeight, KeepsHeight320AndRoundsTheWidthUp)
{
    const PolicyCase& c = GetParam();
    StubView* view = installStubView(c.frameW, c.frameH);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(c.designW, c.designH));
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(c.designW, c.designH));
    // The viewport is the whole frame, give or take the rounding of the width.
    const Rect& vp = view->getViewPortRect();
    EXPECT_NEAR(vp.y, 0.0f, 1e-3f);
    EXPECT_NEAR(vp.height, c.frameH, 1e-3f);
    EXPECT_NEAR(vp.x + vp.width / 2.0f, c.frameW / 2.0f, 1e-3f);
    // For 1920 x 1080 the scale is 1080 / 320 = 3.375, so 569 points span 1920.375 pixels: wider
    // than the frame, but by less than one design point.
    EXPECT_GE(vp.width + 1e-3f, c.frameW);
    EXPECT_LT(vp.width, c.frameW + view->getScaleX() + 1e-3f);
}

// The width is frameW * 320 / frameH rounded up: 1366 x 768 gives 569.17, hence 570.
INSTANTIATE_TEST_SUITE_P(Frames, FixedHeight, ::testing::Values(
    PolicyCase{960, 640, 480, 320},
    PolicyCase{1920, 1080, 569, 320},
    PolicyCase{1366, 768, 570, 320},
    PolicyCase{1080, 1920, 180, 320},
    PolicyCase{3440, 1440, 765, 320},
    PolicyCase{1, 1, 320, 320}));

TEST_F(FixedHeightResize, ZeroSizesChangeNothingAndSendNoEvent)
{
    StubView* view = installStubView(1920, 1080);
    int events = 0;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(GLView::EVENT_WINDOW_RESIZED, [&](EventCustom*) { ++events; });

    const float sizes[][2] = {{0, 0}, {0, 768}, {1366, 0}};
    for (const auto& s : sizes) {
        view->handleFrameResize(s[0], s[1]);
        EXPECT_EQ(view->getFrameSize(), Size(1920, 1080));
        EXPECT_EQ(Director::getInstance()->getWinSize(), Size(569, 320));
    }
    EXPECT_EQ(events, 0);

    // A valid resize must reach the same listener, or the zero count above would prove nothing.
    view->handleFrameResize(1366, 768);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(570, 320));
    EXPECT_EQ(view->getFrameSize(), Size(1366, 768));
}

TEST_F(FixedHeightResize, TouchesArriveInDesignPointsFromTheLowerLeft)
{
    StubView* view = installStubView(1920, 1080);
    const Vec2 topRight = view->frameToDesign(1919.0f, 0.0f);
    // Frame y runs down and design y runs up, so frame y 0 lands at 320.
    EXPECT_NEAR(topRight.x, 569.0f, 1.0f);
    EXPECT_NEAR(topRight.y, 320.0f, 0.5f);
    const Vec2 bottomLeft = view->frameToDesign(0.0f, 1080.0f);
    EXPECT_NEAR(bottomLeft.x, 0.0f, 0.5f);
    EXPECT_NEAR(bottomLeft.y, 0.0f, 1e-3f);
}

} // namespace
