// Memory after many wallpaper switches: resident size after N switches against after 10, and
// the live GL programs, buffers and shader nodes, which should be one each.
//
//   switch_memory [--switches N] [--real]
//
// Without --real the nine catalogue names point at tiny stand-in shaders written to a temporary
// resource root, so that a thousand switches take seconds; with --real they are the wallpapers.
// Each switch is selectWallpaper(i % 9) followed by one frame.

#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "2d/Scene.h"
#include "BenchSupport.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/ProgramGL.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"

using namespace cocos2d;

namespace {

// Nine small shaders that differ, so that each switch really compiles a new program.
std::string writeStandIns()
{
    char templ[] = "/tmp/nimbo-bench-XXXXXX";
    if (!mkdtemp(templ))
        return std::string();
    const std::string root = std::string(templ) + "/";
    mkdir((root + "Shaders").c_str(), 0755);
    for (int i = 0; i < kWallpaperCount; ++i) {
        FILE* f = std::fopen((root + wallpaperShaderPath(i)).c_str(), "wb");
        if (!f)
            return std::string();
        std::fprintf(f,
                     "uniform float iTime;\nuniform vec2 iResolution;\n"
                     "void main() { gl_FragColor = vec4(gl_FragCoord.xy / iResolution, fract(iTime + %d.0 / 9.0), 1.0); }\n",
                     i);
        std::fclose(f);
    }
    return root;
}

struct Snapshot {
    long rssKiB;
    double heapKiB;
    int programs, buffers, nodes;

    static Snapshot take()
    {
        const struct mallinfo2 heap = mallinfo2();
        return {bench::residentKiB(), static_cast<double>(heap.uordblks) / 1024.0, backend::ProgramGL::liveProgramCount(),
                backend::Buffer::liveBufferCount(), ShaderNode::liveCount()};
    }
    void print(const char* when) const
    {
        std::printf("%-22s RSS %8ld KiB  heap in use %10.1f KiB  programs %d  buffers %d  shader nodes %d\n", when, rssKiB,
                    heapKiB, programs, buffers, nodes);
    }
};

} // namespace

int main(int argc, char** argv)
{
    int switches = -1;
    bool real = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--switches") && i + 1 < argc)
            switches = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--real"))
            real = true;
    }
    if (switches < 0)
        switches = real ? 100 : 1000;
    // Before any GL, so that the figures do not depend on what a disk cache holds.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);

    bench::printHeader("switch_memory", real ? "RSS and live GL objects over switches between the nine wallpapers"
                                             : "RSS and live GL objects over switches between nine tiny stand-in shaders",
                       argc, argv);
    std::printf("goal: RSS after %d switches under 1 MiB above RSS after 10; one live program, buffer and node\n", switches);

    std::string root;
    if (!real) {
        root = writeStandIns();
        if (root.empty()) {
            std::printf("error: cannot write the stand-in shaders\n");
            return 1;
        }
        FileUtils::getInstance()->setDefaultResourceRootPath(root);
    } else {
        for (int i = 0; i < kWallpaperCount; ++i) {
            const std::string path = FileUtils::getInstance()->fullPathForFilename(wallpaperShaderPath(i));
            if (path.empty())
                std::printf("note: %s is missing: its switches show nothing\n", wallpaperShaderPath(i));
        }
    }

    GLViewImpl* view = GLViewImpl::create("Wallpaper", false);
    if (!view) {
        std::printf("error: no view (no display or GL?)\n");
        return 1;
    }
    Stage::setUp(view);
    Director* director = Director::getInstance();

    Snapshot early{}, late{};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < switches; ++i) {
        selectWallpaper(i % kWallpaperCount);
        director->mainLoop();
        if (i + 1 == 10) {
            early = Snapshot::take();
            early.print("after 10 switches:");
        }
    }
    late = Snapshot::take();
    char label[64];
    std::snprintf(label, sizeof label, "after %d switches:", switches);
    late.print(label);
    bench::printInfo("seconds for all switches", bench::secondsSince(start), "s");

    const double growth = static_cast<double>(late.rssKiB - early.rssKiB);
    std::snprintf(label, sizeof label, "RSS growth, 10 -> %d switches", switches);
    bench::printResult(label, growth, "KiB", "< 1024", growth < 1024.0);
    std::snprintf(label, sizeof label, "heap-in-use growth, 10 -> %d switches", switches);
    bench::printInfo(label, late.heapKiB - early.heapKiB, "KiB");
    bench::printResult("live GL programs", late.programs, "", "1", late.programs == 1);
    bench::printResult("live buffers", late.buffers, "", "1", late.buffers == 1);
    bench::printResult("live shader nodes", late.nodes, "", "1", late.nodes == 1);

    director->end();
    director->mainLoop();
    if (!root.empty()) {
        for (int i = 0; i < kWallpaperCount; ++i)
            std::remove((root + wallpaperShaderPath(i)).c_str());
        rmdir((root + "Shaders").c_str());
        rmdir(root.c_str());
    }
    return 0;
}
