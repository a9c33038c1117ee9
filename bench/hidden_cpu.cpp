// CPU of the wallpaper drawing, hidden and minimised, side by side in one run of the real run
// loop: a 1920x1080 view drawing the start wallpaper as the program's one monitor.
//
//   hidden_cpu [--seconds S] [--wallpaper Shaders/NAME.fsh]
//
// Phases, S seconds each: drawing; hidden (the view's surface hidden, as the coverage watcher
// marks it when other windows cover every monitor); drawing again, which also gives the time from
// uncovering to the next frame presented; minimised (the Director stopped, as enterBackground
// does). A watcher thread asks for each phase; the main thread applies it at its next frame, as
// the program applies what the coverage watcher reports.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <GLFW/glfw3.h>

#include "2d/Scene.h"
#include "BenchSupport.h"
#include "base/Director.h"
#include "base/SurfaceList.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperSession.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

enum Phase { Drawing, Hidden, Minimised };

// The program's session, with the phase applied on the main thread at the start of each frame.
class PhasedSurfaces : public SurfaceList {
public:
    std::size_t surfaceCount() const override
    {
        const Phase want = requested.load();
        if (want == Minimised && !stopped) {
            stopped = true;
            Director::getInstance()->stopAnimation();
        }
        const bool hide = want == Hidden;
        if (hidden && !hide)
            uncovered = true;
        hidden = hide;
        session.setPaused(monitor, PauseReason::Covered, hide);
        return session.surfaceCount();
    }
    GLView* surfaceView(std::size_t i) const override { return session.surfaceView(i); }
    uint32_t surfaceId(std::size_t i) const override { return session.surfaceId(i); }
    bool isSurfacePaused(std::size_t i) const override { return session.isSurfacePaused(i); }
    Scene* surfaceScene(std::size_t i) const override { return session.surfaceScene(i); }
    void switchScenes() override { session.switchScenes(); }
    void surfacePresented(std::size_t i) override
    {
        session.surfacePresented(i);
        ++frames;
        if (uncovered) {
            uncovered = false;
            resumeLatency = std::chrono::duration<double>(Clock::now() - requestedAt.load()).count();
        }
    }

    mutable WallpaperSession session;
    MonitorId monitor = 0;
    std::atomic<Phase> requested{Drawing};
    std::atomic<Clock::time_point> requestedAt{Clock::now()};
    mutable bool stopped = false;
    mutable bool hidden = false;
    mutable bool uncovered = false;
    std::atomic<unsigned int> frames{0};
    std::atomic<double> resumeLatency{-1.0};
};

class HiddenApp : public Application {
public:
    explicit HiddenApp(std::string wallpaper) : wallpaper(std::move(wallpaper)) {}

    void setContextAttributes() override
    {
        GLContextAttrs attrs = GLView::kDefaultContextAttrs;
        GLView::setGLContextAttrs(attrs);
    }

    bool launch() override
    {
        Director* director = Director::getInstance();
        view = GLViewImpl::createWithRect("Wallpaper", Rect{0.0f, 0.0f, 1920.0f, 1080.0f}, false);
        if (!view)
            return false;
        Stage::setUp(view);
        surfaces.monitor = surfaces.session.addMonitor(view, "first");
        director->setSurfaceList(&surfaces);
        Scene* scene = Scene::create();
        scene->addChild(ShaderNode::fromShaderFiles("", wallpaper));
        director->runWithScene(scene);
        running = true;
        return true;
    }

    void enterBackground() override { Director::getInstance()->stopAnimation(); }
    void enterForeground() override { Director::getInstance()->startAnimation(); }

    std::string wallpaper;
    GLViewImpl* view = nullptr;
    PhasedSurfaces surfaces;
    std::atomic<bool> running{false};
};

} // namespace

int main(int argc, char** argv)
{
    double seconds = 5.0;
    std::string wallpaper = "Shaders/Solid_Bubbles.fsh";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--wallpaper") && i + 1 < argc)
            wallpaper = argv[++i];
    }

    bench::keepDisplayOpen();
    bench::printHeader("hidden_cpu", "1920x1080 view: drawing, hidden, drawing, minimised, in one run loop", argc, argv);
    std::printf("goal: hidden <= 1%% of one core natively, <= 2%% under Wine; drawing resumes within 0.5 s\n");

    HiddenApp app(wallpaper);
    struct Figure {
        double cpu = 0, wall = 0;
        unsigned int frames = 0;
    } figures[4];
    std::thread watcher([&] {
        while (!app.running)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A second of warm-up: the first compile and draw.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Phase phases[4] = {Drawing, Hidden, Drawing, Minimised};
        for (int p = 0; p < 4; ++p) {
            app.surfaces.requestedAt = Clock::now();
            app.surfaces.requested = phases[p];
            // The frame that applies the phase comes within one interval; measure after it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto start = Clock::now();
            const double cpu0 = bench::processCpuSeconds();
            const unsigned int frames0 = app.surfaces.frames;
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            figures[p].cpu = bench::processCpuSeconds() - cpu0;
            figures[p].wall = bench::secondsSince(start);
            figures[p].frames = app.surfaces.frames - frames0;
        }
        glfwSetWindowShouldClose(app.view->getWindow(), GLFW_TRUE);
        glfwPostEmptyEvent();
    });
    const int rc = app.run();
    watcher.join();
    Director::getInstance()->setSurfaceList(nullptr);
    if (rc != 0) {
        std::printf("error: the run loop did not start (no display or GL?)\n");
        std::_Exit(1);
    }

    const char* names[4] = {"drawing", "hidden", "drawing after uncovering", "minimised"};
    for (int p = 0; p < 4; ++p) {
        const std::string fps = std::string("frames per second ") + names[p];
        bench::printInfo(fps.c_str(), figures[p].frames / figures[p].wall, "fps");
    }
    const double share[4] = {figures[0].cpu / figures[0].wall * 100.0, figures[1].cpu / figures[1].wall * 100.0,
                             figures[2].cpu / figures[2].wall * 100.0, figures[3].cpu / figures[3].wall * 100.0};
    const double hiddenGoal = bench::underWine() ? 2.0 : 1.0;
    bench::printInfo("CPU drawing", share[0], "% core");
    bench::printResult("CPU hidden", share[1], "% core", bench::underWine() ? "<= 2" : "<= 1", share[1] <= hiddenGoal);
    bench::printInfo("CPU drawing after uncovering", share[2], "% core");
    bench::printResult("CPU minimised", share[3], "% core", bench::underWine() ? "<= 2" : "<= 1", share[3] <= hiddenGoal);
    const double latency = app.surfaces.resumeLatency.load() * 1000.0;
    bench::printResult("uncovered to next frame presented (run loop only)", latency, "ms", "<= 500",
                       latency >= 0 && latency <= 500.0);
    std::_Exit(0);
}
