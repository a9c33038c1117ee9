// Memory after many wallpaper switches: resident size after N switches against after 10, and
// the live GL programs, buffers and shader nodes, which should be one each.
//
//   switch_memory [--switches N] [--real | --folders]
//
// Without --real the nine catalogue names point at tiny stand-in shaders written to a temporary
// resource root, so that a thousand switches take seconds; with --real they are the wallpapers.
// Each switch is selectWallpaper(i % 9) followed by one frame. With --folders the switches go
// round three wallpaper folders of four buffers each (stand-ins that differ), shown by path as a
// user's own wallpaper is, and the render targets, textures and pass nodes are counted too.

#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "renderer/backend/RenderTarget.h"
#include "renderer/backend/Texture2D.h"
#include "wallpaper/FolderManifest.h"
#include "wallpaper/PassNode.h"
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

constexpr int kFolderCount = 3;
constexpr int kFolderBaseline = 100;

// Three folders of four buffers: each buffer reads itself and the one before, the image the
// last; a constant that differs per folder, so that each switch builds new programs.
std::string writeFolders()
{
    char templ[] = "/tmp/nimbo-bench-XXXXXX";
    if (!mkdtemp(templ))
        return std::string();
    const std::string root = std::string(templ) + "/";
    const char* const names[] = {"A", "B", "C", "D"};
    for (int f = 0; f < kFolderCount; ++f) {
        const std::string dir = root + "folder" + std::to_string(f) + "/";
        mkdir(dir.c_str(), 0755);
        std::string manifest;
        for (int b = 0; b < 4; ++b) {
            manifest += std::string("[Buffer ") + names[b] + "]\niChannel0 = \"Buffer " + names[b] + "\"\n";
            if (b > 0)
                manifest += std::string("iChannel1 = \"Buffer ") + names[b - 1] + "\"\n";
            FILE* pass = std::fopen((dir + "Buffer " + names[b] + ".glsl").c_str(), "wb");
            if (!pass)
                return std::string();
            std::fprintf(pass,
                         "void mainImage(out vec4 o, in vec2 f)\n{\n    vec2 uv = f / iResolution.xy;\n"
                         "    o = fract(texture(iChannel0, uv) + %s + vec4(%d.0 / 1024.0));\n}\n",
                         b > 0 ? "0.5 * texture(iChannel1, uv)" : "vec4(0.0)", f + 1);
            std::fclose(pass);
        }
        manifest += "[Image]\niChannel0 = \"Buffer D\"\n";
        FILE* image = std::fopen((dir + "Image.glsl").c_str(), "wb");
        FILE* toml = std::fopen((dir + kManifestFile).c_str(), "wb");
        if (!image || !toml)
            return std::string();
        std::fputs("void mainImage(out vec4 o, in vec2 f) { o = texture(iChannel0, f / iResolution.xy); }\n", image);
        std::fputs(manifest.c_str(), toml);
        std::fclose(image);
        std::fclose(toml);
    }
    return root;
}

void removeFolders(const std::string& root)
{
    const char* const files[] = {"Buffer A.glsl", "Buffer B.glsl", "Buffer C.glsl", "Buffer D.glsl", "Image.glsl",
                                 kManifestFile};
    for (int f = 0; f < kFolderCount; ++f) {
        const std::string dir = root + "folder" + std::to_string(f) + "/";
        for (const char* file : files)
            std::remove((dir + file).c_str());
        rmdir(dir.c_str());
    }
    rmdir(root.c_str());
}

struct Snapshot {
    long rssKiB;
    double heapKiB;
    int programs, buffers, nodes, targets, textures, passNodes;

    static Snapshot take()
    {
        const struct mallinfo2 heap = mallinfo2();
        return {bench::residentKiB(),
                static_cast<double>(heap.uordblks) / 1024.0,
                backend::ProgramGL::liveProgramCount(),
                backend::Buffer::liveBufferCount(),
                ShaderNode::liveCount(),
                backend::RenderTarget::liveTargetCount(),
                backend::Texture2D::liveTextureCount(),
                PassNode::liveCount()};
    }
    void print(const char* when) const
    {
        std::printf("%-22s RSS %8ld KiB  heap in use %10.1f KiB  programs %d  buffers %d  shader nodes %d"
                    "  targets %d  textures %d  pass nodes %d\n",
                    when, rssKiB, heapKiB, programs, buffers, nodes, targets, textures, passNodes);
    }
};

// The folders' loop: the same figures, through the session's showFile, with the view's own
// Stage; the goal is that nothing more than one wallpaper's GL objects stays, as counted after
// the first switch.
int switchFolders(int switches)
{
    const std::string root = writeFolders();
    if (root.empty()) {
        std::printf("error: cannot write the wallpaper folders\n");
        return 1;
    }
    std::printf("goal: RSS after %d switches under 1 MiB above RSS after %d; one wallpaper's GL objects live\n",
                switches, kFolderBaseline);
    GLViewImpl* view = GLViewImpl::create("Wallpaper", false);
    if (!view) {
        std::printf("error: no view (no display or GL?)\n");
        return 1;
    }
    int code = 0;
    {
        Stage stage(view);
        Snapshot first{}, early{}, late{};
        double slowestMs = 0.0, totalMs = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < switches; ++i) {
            const auto one = std::chrono::steady_clock::now();
            std::string problem;
            if (!stage.session().showFile(root + "folder" + std::to_string(i % kFolderCount), kAllMonitors, &problem)) {
                std::printf("error: folder %d refused: %s\n", i % kFolderCount, problem.c_str());
                code = 1;
                break;
            }
            stage.frame();
            const double ms = bench::secondsSince(one) * 1000.0;
            totalMs += ms;
            slowestMs = std::max(slowestMs, ms);
            if (i == 0)
                first = Snapshot::take();
            // malloc keeps freed pages of the targets' size, so the baseline is taken once it has
            // settled, and every snapshot after trimming what it keeps.
            if (i + 1 == kFolderBaseline || i + 1 == 10 || (i + 1) % 250 == 0) {
                malloc_trim(0);
                char when[64];
                std::snprintf(when, sizeof when, "after %d switches:", i + 1);
                const Snapshot now = Snapshot::take();
                now.print(when);
                if (i + 1 == kFolderBaseline)
                    early = now;
            }
        }
        if (code == 0) {
            malloc_trim(0);
            late = Snapshot::take();
            char label[64];
            std::snprintf(label, sizeof label, "after %d switches:", switches);
            late.print(label);
            bench::printInfo("seconds for all switches", bench::secondsSince(start), "s");
            bench::printInfo("mean switch to a 4-buffer folder (build, first frame)", totalMs / switches, "ms");
            bench::printInfo("slowest switch", slowestMs, "ms");
            const double growth = static_cast<double>(late.rssKiB - early.rssKiB);
            std::snprintf(label, sizeof label, "RSS growth, %d -> %d switches", kFolderBaseline, switches);
            bench::printResult(label, growth, "KiB", "< 1024", growth < 1024.0);
            std::snprintf(label, sizeof label, "heap-in-use growth, %d -> %d switches", kFolderBaseline, switches);
            bench::printInfo(label, late.heapKiB - early.heapKiB, "KiB");
            const bool same = late.programs == first.programs && late.targets == first.targets &&
                              late.textures == first.textures && late.buffers == first.buffers &&
                              late.passNodes == first.passNodes;
            bench::printResult("live GL objects and pass nodes as after the first switch", same ? 1 : 0, "", "1", same);
        }
    }
    removeFolders(root);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    int switches = -1;
    bool real = false, folders = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--switches") && i + 1 < argc)
            switches = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--real"))
            real = true;
        else if (!std::strcmp(argv[i], "--folders"))
            folders = true;
    }
    if (switches < 0)
        switches = real ? 100 : 1000;
    // Before any GL, so that the figures do not depend on what a disk cache holds.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);

    bench::printHeader("switch_memory",
                       folders ? "RSS and live GL objects over switches between three wallpaper folders of four buffers"
                       : real  ? "RSS and live GL objects over switches between the nine wallpapers"
                               : "RSS and live GL objects over switches between nine tiny stand-in shaders",
                       argc, argv);
    if (folders)
        return switchFolders(switches);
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
