// Frame cost of two monitors against one: the wallpaper drawn through the session into a
// 1920x1080 view alone, then also into a second 1280x1024 view sharing its context, in
// alternating blocks of frames in one run. Each frame is the Director's whole frame ended with
// glFinish, so it is the drawing's cost, not the pacing.
//
//   monitors_frame [--frames N] [--rounds R] [--wallpaper Shaders/NAME.fsh]
//
// One wallpaper per run (default the start wallpaper): a switch between wallpapers while two
// contexts share them crashed inside llvmpipe when run under xvfb-run, though not under the
// tests' own Xvfb nor under Wine; see docs/benchmarks.md.
//
// The second monitor has 63 % as many pixels as the first, so a frame whose cost is all pixels
// gets 1.63 times dearer; what is above that is the second surface's own overhead (a context
// switch and a present).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "BenchSupport.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/GLViewImpl.h"
#include "renderer/backend/GL.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/WallpaperSession.h"

using namespace cocos2d;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 60, rounds = 5;
    std::string wallpaper = "Shaders/Solid_Bubbles.fsh";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--wallpaper") && i + 1 < argc)
            wallpaper = argv[++i];
    }

    bench::keepDisplayOpen();
    bench::printHeader("monitors_frame", "frame time, 1920x1080 alone against 1920x1080 + 1280x1024", argc, argv);
    std::printf("goal: two monitors cost about their pixels (1.63x one), plus a small per-surface overhead\n");

    GLViewImpl* first = GLViewImpl::createWithRect("Wallpaper", Rect{0.0f, 0.0f, 1920.0f, 1080.0f}, false);
    if (!first) {
        std::printf("error: no view (no display or GL?)\n");
        return 1;
    }
    first->retain();
    first->setDesignResolutionSize(480.0f, 320.0f, ResolutionPolicy::FIXED_HEIGHT);
    Director* director = Director::getInstance();
    director->setOpenGLView(first);
    GLViewImpl* second = GLViewImpl::createSharing("Wallpaper", Rect{0.0f, 0.0f, 1280.0f, 1024.0f}, first);
    if (!second) {
        std::printf("error: no second view sharing the first's context\n");
        return 1;
    }
    auto* session = new WallpaperSession();
    session->addMonitor(first, "first");
    const MonitorId secondId = session->addMonitor(second, "second");
    session->attach();

    {
        // A node for each monitor, sharing one program, as every monitor shows the wallpaper.
        Scene* scenes[2] = {Scene::create(), Scene::create()};
        for (Scene* scene : scenes)
            scene->addChild(ShaderNode::fromShaderFiles("", wallpaper));
        director->replaceScene(scenes[0]);
        session->showScene(secondId, scenes[1]);
        std::vector<double> times[2];
        for (int warm = 0; warm < 10; ++warm)
            director->mainLoop();
        for (int round = 0; round < rounds; ++round) {
            for (int monitors = 1; monitors <= 2; ++monitors) {
                session->setPaused(secondId, PauseReason::Covered, monitors == 1);
                director->mainLoop();  // a frame to settle the switch
                for (int f = 0; f < frames; ++f) {
                    const auto start = std::chrono::steady_clock::now();
                    director->setNextDeltaTimeZero(false);
                    director->mainLoop();
                    gl::Finish();
                    times[monitors - 1].push_back(bench::secondsSince(start) * 1000.0);
                }
            }
        }
        const double one = median(times[0]), two = median(times[1]);
        std::printf("-- %s\n", wallpaper.c_str());
        bench::printInfo("median frame, one monitor", one, "ms");
        bench::printInfo("median frame, two monitors", two, "ms");
        bench::printInfo("two against one", two / one, "x");
    }
    session->detach();
    std::_Exit(0);
}
