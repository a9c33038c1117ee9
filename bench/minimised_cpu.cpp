// CPU while the view is minimised: the Director is stopped, as the program's enterBackground
// does on iconify, and the run loop goes on pacing to its deadlines and polling events.
//
//   minimised_cpu [--seconds S] [--no-floors]
//
// After the engine, two bare GLFW loops on the same window set-up show the floors: one that
// does what the stopped run loop does (sleep to each 1/60 s deadline, poll), and one that waits
// for events instead (glfwWaitEventsTimeout), as a loop with nothing to draw could.
//
// The window is not iconified through the window system (under Xvfb there is no window manager
// to do it); enterBackground() is called directly, which is all the iconify callback does.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <GLFW/glfw3.h>

#include "2d/Scene.h"
#include "BareGL.h"
#include "BenchSupport.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/FramePacing.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"

using namespace cocos2d;

namespace {

class MinimisedApp : public Application {
public:
    void setContextAttributes() override
    {
        GLContextAttrs attrs = GLView::kDefaultContextAttrs;
        GLView::setGLContextAttrs(attrs);
    }

    bool launch() override
    {
        Director* director = Director::getInstance();
        view = GLViewImpl::create("Wallpaper", false);
        if (!view)
            return false;
        Stage::setUp(view);
        Scene* scene = Scene::create();
        scene->addChild(ShaderNode::fromShaderFiles("", "Bench/Uniforms.fsh"));
        director->runWithScene(scene);
        // Half a second of drawing first, so that the driver is as warm as a real minimise finds it.
        director->getScheduler()->schedule(
            [this](float) {
                enterBackground();
                minimised = true;
            },
            this, 0.0f, 0, 0.5f, false, "minimise");
        return true;
    }

    void enterBackground() override { Director::getInstance()->stopAnimation(); }
    void enterForeground() override { Director::getInstance()->startAnimation(); }

    GLViewImpl* view = nullptr;
    std::atomic<bool> minimised{false};
    std::atomic<unsigned int> framesBefore{0};
};

// CPU share of one core over seconds of a bare window that only paces and polls, or waits.
double bareFloor(bool wait, double seconds)
{
    bench::BareGL gl;
    if (!gl.open(960, 640))
        return -1.0;
    gl.clear();
    gl.swap();
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Stage::kAnimationInterval));
    platform::beginFramePacing();
    const double cpu0 = bench::processCpuSeconds();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point nextFrame = start;
    while (Clock::now() < end) {
        if (wait) {
            glfwWaitEventsTimeout(0.25);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= nextFrame) {
            nextFrame += interval;
            if (nextFrame <= now)
                nextFrame = now + interval;
            glfwPollEvents();
        } else {
            platform::sleepUntil(nextFrame);
        }
    }
    const double share = (bench::processCpuSeconds() - cpu0) / bench::secondsSince(start) * 100.0;
    platform::endFramePacing();
    gl.close();
    return share;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    bool floors = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-floors"))
            floors = false;
    }

    bench::keepDisplayOpen();
    bench::printHeader("minimised_cpu", "run loop with the Director stopped, 960x640 view, 1/60 s deadlines", argc, argv);
    std::printf("goal: <= 1%% of one core while minimised\n");

    MinimisedApp app;
    double cpu0 = 0, cpu1 = 0, wall = 0;
    unsigned int framesAfter = 0;
    // The watcher only reads the clocks and, at the end, raises the close flag, which GLFW
    // allows from any thread; the empty event wakes a poll that might be waiting.
    std::thread watcher([&] {
        while (!app.minimised)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = std::chrono::steady_clock::now();
        // The frame that ran the minimise has finished by now: nothing more should be drawn.
        app.framesBefore = Director::getInstance()->getTotalFrames();
        cpu0 = bench::processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        cpu1 = bench::processCpuSeconds();
        wall = bench::secondsSince(start);
        framesAfter = Director::getInstance()->getTotalFrames();
        glfwSetWindowShouldClose(app.view->getWindow(), GLFW_TRUE);
        glfwPostEmptyEvent();
    });
    const int rc = app.run();
    if (rc != 0) {
        std::printf("error: the run loop did not start (no display or GL?)\n");
        std::_Exit(1);
    }
    watcher.join();

    bench::printInfo("wall seconds minimised", wall, "s");
    bench::printInfo("CPU seconds minimised", cpu1 - cpu0, "s");
    bench::printInfo("frames drawn while minimised", framesAfter - app.framesBefore, "");
    const double share = (cpu1 - cpu0) / wall * 100.0;
    bench::printResult("CPU while minimised", share, "% core", "<= 1", share <= 1.0);
    if (floors) {
        bench::printInfo("bare window, sleep to 1/60 s deadlines + poll", bareFloor(false, seconds), "% core");
        bench::printInfo("bare window, wait for events (0.25 s timeout)", bareFloor(true, seconds), "% core");
    }
    return 0;
}
