#include "platform/Application.h"

#include "base/Director.h"
#include "platform/FrameGrid.h"
#include "platform/FramePacing.h"
#include "platform/GLView.h"

namespace cocos2d {

Application* Application::s_sharedApplication = nullptr;

Application::Application()
{
    s_sharedApplication = this;
}

Application::~Application()
{
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return s_sharedApplication;
}

void Application::setAnimationInterval(float interval)
{
    _animationInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(interval));
}

float Application::getAnimationInterval() const
{
    return std::chrono::duration<float>(_animationInterval).count();
}

int Application::run()
{
    setContextAttributes();
    if (!launch())
        return 1;

    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view)
        return 1;  // launch claimed success without a view: nothing could ever be drawn
    view->retain();

    platform::beginFramePacing();
    FrameGrid frames;
    for (;;) {
        // A view made again during a frame (its window went with the desktop's) takes over; the old
        // one goes here, outside any window callback.
        GLView* current = director->getOpenGLView();
        if (current && current != view) {
            current->retain();
            view->release();
            view = current;
        }
        if (view->windowShouldClose())
            break;
        const FrameGrid::Clock::time_point now = FrameGrid::Clock::now();
        if (frames.due(now)) {
            frames.setStep(_animationInterval);
            frames.drawn(now);
            // Polls the view's events too, drawing or not: once per iteration, so a close request,
            // a restore or the tray menu is heard within one frame interval.
            director->mainLoop();
        } else {
            platform::sleepUntil(frames.next());
        }
    }
    platform::endFramePacing();

    if (view->isOpenGLReady()) {
        director->end();
        director->mainLoop();
    }
    view->release();
    return 0;
}

} // namespace cocos2d
