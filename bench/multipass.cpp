// What a wallpaper of buffers costs, drawn by the wallpaper's PassRunner in a hidden window:
// heap allocations per frame (goal: none of ours), the frame time of an image pass that reads a
// buffer pass against the plain image pass at the same size, and the time and memory of building
// and freeing a wallpaper of four buffers again and again (goal: nothing grows).
//
//   multipass [--size WxH] [--frames N] [--switches N]
//
// The passes are stand-ins of our own: each buffer adds a little to what it read, the image shows
// the last buffer; cheap, so that the figures are the passes' overhead, not the shaders'.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BareGL.h"
#include "BenchSupport.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/RenderTarget.h"
#include "renderer/backend/Texture2D.h"
#include "wallpaper/PassRunner.h"

using namespace cocos2d;

namespace {

const char* const kImageFromBuffer = "void mainImage(out vec4 o, in vec2 f) { o = texture(iChannel0, f / iResolution.xy); }\n";
const char* const kPlainImage = "void mainImage(out vec4 o, in vec2 f) { o = vec4(f / iResolution.xy, fract(iTime), 1.0); }\n";
const char* const kBuffer = "void mainImage(out vec4 o, in vec2 f)\n"
                            "{\n    o = texture(iChannel0, f / iResolution.xy) + vec4(1.0 / 1024.0);\n}\n";

PlannedPass pass(PassId id, const char* text, PassId reads, bool previous)
{
    PlannedPass p;
    p.id = id;
    p.path = passName(id);
    p.text = text;
    p.channels[0].kind = ChannelSource::Kind::Buffer;
    p.channels[0].buffer = reads;
    p.channels[0].previous = previous;
    return p;
}

// Buffers A to D, each reading the one before (A itself), the image reading the last.
WallpaperPlan buffers(int count)
{
    WallpaperPlan plan;
    for (int b = 0; b < count; ++b) {
        const PassId id = static_cast<PassId>(b);
        plan.passes.push_back(pass(id, kBuffer, b == 0 ? id : static_cast<PassId>(b - 1), b == 0));
    }
    plan.passes.push_back(pass(PassId::Image, kImageFromBuffer, static_cast<PassId>(count - 1), false));
    return plan;
}

WallpaperPlan plain()
{
    WallpaperPlan plan;
    plan.passes.resize(1);
    plan.passes[0].text = kPlainImage;
    return plan;
}

FrameInputs frameAt(int i, int width, int height)
{
    FrameInputs frame;
    frame.pixels = Size(float(width), float(height));
    frame.design = Size(std::ceil(width * 320.0f / height), 320.0f);
    frame.frame = i;
    frame.time = i / 60.0f;
    return frame;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Median frame time of each runner, in alternating blocks, every frame ended with glFinish.
void frameTimes(PassRunner* runners[2], int frames, int width, int height, double ms[2])
{
    std::vector<double> times[2];
    int index = 0;
    while (static_cast<int>(times[1].size()) < frames) {
        for (int which = 0; which < 2; ++which) {
            for (int i = 0; i < 12; ++i, ++index) {
                const FrameInputs frame = frameAt(index, width, height);
                const auto start = std::chrono::steady_clock::now();
                runners[which]->drawFrame(frame);
                gl::Finish();
                if (i >= 2)
                    times[which].push_back(bench::secondsSince(start) * 1000.0);
            }
        }
    }
    ms[0] = median(times[0]);
    ms[1] = median(times[1]);
}

} // namespace

int main(int argc, char** argv)
{
    int width = 1920, height = 1080, frames = 60, switches = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--size"))
            std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--switches"))
            switches = std::atoi(argv[i + 1]);
    }
    bench::printHeader("multipass", "buffer passes: allocations, frame cost, switches", argc, argv);
    bench::keepDisplayOpen();
    bench::BareGL window;
    if (!window.open(width, height) || !gl::texturesLoaded()) {
        std::fprintf(stderr, "multipass: no OpenGL 3.3 window\n");
        return 1;
    }
    gl::Viewport(0, 0, width, height);

    // Allocations of steady frames of four buffers.
    {
        PassRunner runner;
        if (!runner.build(buffers(4)) || !runner.resize(width, height)) {
            std::fprintf(stderr, "multipass: the stand-in passes do not build\n");
            return 1;
        }
        for (int i = 0; i < 10; ++i)
            runner.drawFrame(frameAt(i, width, height));
        gl::Finish();
        bench::alloc::start();
        for (int i = 10; i < 10 + frames; ++i)
            runner.drawFrame(frameAt(i, width, height));
        gl::Finish();
        bench::alloc::stop();
        const bench::alloc::Origins origins = bench::alloc::origins();
        bench::printResult("allocations of ours per frame, 4 buffers", double(origins.ours) / frames, "", "0",
                           origins.ours == 0);
        bench::printInfo("allocations in libraries per frame", double(origins.libraries) / frames, "");
        if (origins.ours != 0)
            bench::alloc::printStacks(false);
    }

    // A buffer pass and an image pass reading it, against the image pass alone.
    {
        PassRunner withBuffer, alone;
        withBuffer.build(buffers(1));
        withBuffer.resize(width, height);
        alone.build(plain());
        alone.resize(width, height);
        PassRunner* runners[2] = {&alone, &withBuffer};
        double ms[2];
        frameTimes(runners, frames, width, height, ms);
        std::printf("%dx%d: plain pass %.3f ms, with one buffer pass %.3f ms, ratio %.2f (medians of %d frames)\n",
                    width, height, ms[0], ms[1], ms[0] > 0 ? ms[1] / ms[0] : 0.0, frames);
        bench::printInfo("frame with a buffer pass over the plain pass", ms[0] > 0 ? ms[1] / ms[0] : 0.0, "x");
    }

    // Build, size, draw and free a wallpaper of four buffers, again and again; as in a switch, the
    // next one is built before the last one goes.
    {
        const WallpaperPlan plan = buffers(4);
        long rss10 = 0;
        double buildMs = 0.0;
        std::unique_ptr<PassRunner> shown;
        for (int i = 0; i < switches; ++i) {
            const auto start = std::chrono::steady_clock::now();
            std::unique_ptr<PassRunner> next(new PassRunner());
            next->build(plan);
            shown = std::move(next);
            shown->resize(width, height);
            shown->drawFrame(frameAt(0, width, height));
            gl::Finish();
            buildMs += bench::secondsSince(start) * 1000.0;
            if (i == 9) {
                malloc_trim(0);
                rss10 = bench::residentKiB();
            }
        }
        // As at switch 10: one wallpaper shown.
        malloc_trim(0);
        const long rssEnd = bench::residentKiB();
        shown.reset();
        bench::printInfo("switch to a 4-buffer wallpaper (build, size, first frame)", buildMs / switches, "ms");
        bench::printResult("resident growth from switch 10 to the last", double(rssEnd - rss10), "KiB",
                           "< 1024 KiB", rssEnd - rss10 < 1024);
        std::printf("live after the last switch: %d programs, %d targets, %d textures, %d buffers\n",
                    backend::ProgramGL::liveProgramCount(), backend::RenderTarget::liveTargetCount(),
                    backend::Texture2D::liveTextureCount(), backend::Buffer::liveBufferCount());
    }
    window.close();
    return 0;
}
