// Heap allocations per frame of nimbo-wallpaper's loop on one of its backends: the same loop as
// the program, run in-process for a warm-up and then a counted stretch of frames, ended by quit.
// bench/wayland_frame_alloc.sh runs it in a headless sway, bench/x11_frame_alloc.sh under Xvfb
// with openbox.
//   loop_frame_alloc --backend NAME [--frames N]   default 600, after 120 frames of warm-up

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AllocationCounter.h"
#include "BenchSupport.h"
#include "ResourceRoot.h"
#include "WallpaperLoop.h"
#include "base/Director.h"

int main(int argc, char** argv)
{
    unsigned long frames = 600;
    std::string backend = "wayland";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--backend") && i + 1 < argc)
            backend = argv[++i];
    }
    bench::printHeader("loop_frame_alloc", "heap allocations per frame of nimbo-wallpaper's loop", argc, argv);
    std::printf("goal: 0 allocations per frame by our code (malloc, calloc, realloc, memalign, operator new)\n");

    bench::alloc::start();
    void* volatile probe = std::malloc(24);
    bench::alloc::stop();
    std::free(probe);
    std::printf("counter check: one malloc seen as %zu\n", bench::alloc::mainThreadCount());
    if (bench::alloc::mainThreadCount() != 1)
        return 1;

    chooseResourceRoot();
    WallpaperLoop wallpaper;
    constexpr unsigned long warmUp = 120;
    unsigned long drawn = 0;
    // Called after each surface's draw, before its swap: counting starts and stops at the same
    // point of a frame, so the stretch holds whole frames.
    cocos2d::Director::getInstance()->setAfterDrawCallback([&] {
        ++drawn;
        if (drawn == warmUp) {
            bench::alloc::start();
        } else if (drawn == warmUp + frames) {
            bench::alloc::stop();
            wallpaper.quit();
        }
    });
    // With the tray as the program has it: where a session bus is found, its descriptor is in
    // every wait and nothing of it runs in a frame.
    WallpaperLoop::Options options;
    options.backend = backend;
    if (wallpaper.run(options) != 0 || drawn < warmUp + frames) {
        std::printf("error: the wallpaper did not draw %lu frames on %s (no display?)\n", warmUp + frames,
                    backend.c_str());
        return 1;
    }
    const bench::alloc::Origins origins = bench::alloc::origins();
    bench::printInfo("frames counted", static_cast<double>(frames), "");
    bench::printInfo("allocations, main thread", static_cast<double>(bench::alloc::mainThreadCount()), "");
    bench::printInfo("allocations, driver threads", static_cast<double>(bench::alloc::otherThreadCount()), "");
    bench::printInfo("library allocations per frame (the display's client library, Mesa)",
                     static_cast<double>(origins.libraries) / frames, "");
    bench::printResult("our allocations per frame", static_cast<double>(origins.ours) / frames, "", "0", origins.ours == 0);
    bench::alloc::printStacks(false);
    return 0;
}
