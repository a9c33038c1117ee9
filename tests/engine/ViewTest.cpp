/*
 * Runs the real GLFW view through its window attributes, resizing and minimising, and checks what
 * the Director makes of it. The fixture supplies the view, the Director and the frame and resize
 * helpers. Size changes are followed through the resized event, and minimising goes from the GLFW
 * callback through the registered Application to the Director's animation state.
 */
#include <GLFW/glfw3.h>

#include "WallpaperView.h"
#include "base/EventDispatcher.h"
#include "platform/Application.h"

using namespace cocos2d;

TEST_F(WallpaperViewTest, TheViewIsA960By640UndecoratedFixedSizeWindow)
{
    int w = 0, h = 0;
    glfwGetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 640);
    EXPECT_EQ(view->getFrameSize(), Size(960, 640));
    EXPECT_EQ(glfwGetWindowAttrib(view->getWindow(), GLFW_DECORATED), GLFW_FALSE);
    EXPECT_EQ(glfwGetWindowAttrib(view->getWindow(), GLFW_RESIZABLE), GLFW_FALSE);
    EXPECT_EQ(director->getWinSize(), Size(480, 320));

    // The framebuffer got the requested attributes.
    int bits[4] = {};
    // Asks the current GL context what it really got, since window hints may be met only
    // approximately; more than 24 depth bits is fine.
    const GLenum names[4] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_DEPTH_BITS};
    for (int i = 0; i < 4; ++i)
        glGetIntegerv(names[i], &bits[i]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_GE(bits[3], 24);
}

TEST_F(WallpaperViewTest, AResizeAppliesThePolicyAgainAndSendsOneResizedEvent)
{
    int events = 0;
    director->getEventDispatcher()->addCustomEventListener(GLView::EVENT_WINDOW_RESIZED, [&](EventCustom*) {
        ++events;
        // Checked inside the listener, because a check after the resize could not tell whether the
        // event came too early.
        EXPECT_EQ(director->getWinSize(), Size(569, 320)) << "sizes are applied before the event";
    });
    resizeTo(1920, 1080);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(569, 320));
    EXPECT_EQ(director->getWinSize(), Size(569, 320));
}

namespace {
// Turns the background and foreground calls into stopping and starting the Director; constructing
// it registers it as the Application instance.
class IconifyApp : public Application {
public:
    bool launch() override { return true; }
    void enterBackground() override { Director::getInstance()->stopAnimation(); }
    void enterForeground() override { Director::getInstance()->startAnimation(); }
};
} // namespace

TEST_F(WallpaperViewTest, MinimisingStopsTheDirectorAndRestoringRestartsItWithAZeroDelta)
{
    IconifyApp app;
    // Xvfb has no window manager to iconify a window, so the test calls the view's own GLFW
    // iconify callback, as GLFW would.
    GLFWwindowiconifyfun iconify = glfwSetWindowIconifyCallback(view->getWindow(), nullptr);
    ASSERT_NE(iconify, nullptr);
    glfwSetWindowIconifyCallback(view->getWindow(), iconify);

    frame();
    const unsigned int before = director->getTotalFrames();
    iconify(view->getWindow(), GLFW_TRUE);
    EXPECT_FALSE(director->isAnimating());
    // Frames asked for while stopped must leave the total unchanged.
    frame();
    frame();
    EXPECT_EQ(director->getTotalFrames(), before);

    iconify(view->getWindow(), GLFW_FALSE);
    EXPECT_TRUE(director->isAnimating());
    frame();
    // The time spent stopped must not reach timers and actions as one large step.
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(director->getTotalFrames(), before + 1);
}
