#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "StubView.h"
#include "platform/Application.h"

using namespace cocos2d;

namespace {

// An application whose launch installs a stub view that asks to close after some frames.
class LoopApp : public Application {
public:
    bool launch() override
    {
        calls.push_back("launch");
        if (!launchSucceeds)
            return false;
        view = installStubView();
        view->closeCheckLimit = closeCheckLimit;
        view->onPoll = [this] {
            ++polls;
            if (onPoll)
                onPoll(polls);
            if (polls == framesToRun)
                view->shouldClose = true;
        };
        return true;
    }
    void enterBackground() override {}
    void enterForeground() override {}
    void setContextAttributes() override { calls.push_back("setContextAttributes"); }

    bool launchSucceeds = true;
    int framesToRun = 30;
    int closeCheckLimit = 0;
    int polls = 0;
    std::function<void(int)> onPoll;
    StubView* view = nullptr;
    std::vector<std::string> calls;
};

TEST(RunLoop, AFailedLaunchReturnsOneWithoutAFrame)
{
    LoopApp app;
    app.launchSucceeds = false;
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"setContextAttributes", "launch"}));
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 0u);
}

TEST(RunLoop, RunsFramesUntilTheViewClosesThenEndsTheDirectorAndReturnsZero)
{
    LoopApp app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"setContextAttributes", "launch"}));
    EXPECT_EQ(app.view->swaps, app.framesToRun);
    // Sleeping between frames, not spinning: a handful of checks per frame at most.
    EXPECT_LE(app.view->closeChecks, app.framesToRun * 4);
    EXPECT_EQ(Application::getInstance(), &app);
}

TEST(RunLoop, AStoppedAnimationStillPollsOnceAnIterationSoTheRestoreGetsThrough)
{
    // Polls 1-5 come in drawn frames, the fifth minimises; 6-15 come while stopped, the 15th
    // restores; 16-25 are drawn frames again.
    LoopApp app;
    app.framesToRun = 25;
    app.closeCheckLimit = 25 * 8;  // a loop that stopped polling would never hear the close
    app.onPoll = [&app](int poll) {
        if (poll == 5)
            Director::getInstance()->stopAnimation();
        if (poll == 15)
            Director::getInstance()->startAnimation();
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.polls, 25);
    EXPECT_EQ(app.view->swaps, 15) << "the minimising frame is drawn, the ten stopped iterations are not";
}

TEST(RunLoop, TheFrameIntervalComesFromTheDirector)
{
    LoopApp app;
    EXPECT_EQ(app.getAnimationInterval(), 0.0f) << "zero until launch sets it";
    app.run();
    EXPECT_FLOAT_EQ(app.getAnimationInterval(), 1.0f / 60.0f);
}

// A view made again during a frame (its window went with the desktop's) takes
// over the loop: the loop runs until the new view closes, and lets go of the
// old one.
class ReplacingApp : public LoopApp {
public:
    bool launch() override
    {
        LoopApp::launch();
        first = view;
        first->retain();  // to look at it after the loop has let go of it
        first->onPoll = [this] {
            if (first->polls == 200)
                first->shouldClose = true;  // a loop that stayed on it ends, and fails below
            if (first->polls != 10)
                return;
            swapsAtReplacement = first->swaps;
            replacement = installStubView();
            replacement->onPoll = [this] {
                if (replacement->polls == 10)
                    replacement->shouldClose = true;
            };
        };
        return true;
    }

    StubView* first = nullptr;
    StubView* replacement = nullptr;
    int swapsAtReplacement = 0;
};

TEST(RunLoop, FollowsAViewThatReplacesTheRunningOne)
{
    ReplacingApp app;
    EXPECT_EQ(app.run(), 0);
    ASSERT_NE(app.replacement, nullptr);
    EXPECT_EQ(app.first->swaps, app.swapsAtReplacement) << "the old view drew on after the swap";
    EXPECT_GE(app.replacement->swaps, 4);
    EXPECT_GT(app.replacement->closeChecks, 0) << "the loop never asked the new view";
    EXPECT_EQ(app.first->getReferenceCount(), 1u) << "the loop still holds the old view";
    app.first->release();
}

TEST(RunLoop, TheInstanceIsUnregisteredWithTheApplication)
{
    {
        LoopApp app;
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

} // namespace
