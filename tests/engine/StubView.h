#pragma once

#include <functional>

#include "base/Director.h"
#include "platform/GLView.h"
#include "wallpaper/Stage.h"

// A view without a window or GL: engine logic runs against it with no display.
class StubView : public cocos2d::GLView {
public:
    static StubView* create(float frameWidth, float frameHeight)
    {
        auto* view = new StubView();
        view->setFrameSize(frameWidth, frameHeight);
        view->autorelease();
        return view;
    }

    void end() override { ended = true; }
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override { ++swaps; }
    bool windowShouldClose() override
    {
        ++closeChecks;
        return shouldClose || ended || (closeCheckLimit > 0 && closeChecks > closeCheckLimit);
    }
    void pollEvents() override
    {
        ++polls;
        if (onPoll)
            onPoll();
    }

    bool shouldClose = false;
    bool ended = false;
    int swaps = 0;
    int polls = 0;
    int closeChecks = 0;
    int closeCheckLimit = 0;  // above this many checks the view closes by itself; 0: never
    std::function<void()> onPoll;
};

// A Director with a 960 x 640 stub view on the wallpaper's stage, as the program sets it up.
inline StubView* installStubView(float frameWidth = 960.0f, float frameHeight = 640.0f)
{
    StubView* view = StubView::create(frameWidth, frameHeight);
    Stage::setUp(view);
    return view;
}

// Ends the Director as the run loop does, so the next test starts from a fresh one.
inline void resetDirector()
{
    cocos2d::Director* director = cocos2d::Director::getInstance();
    director->end();
    director->mainLoop();
}
