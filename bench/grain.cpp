// Grain on the screen: the share of pixels whose brightness (0.299 R + 0.587 G + 0.114 B, in
// 8-bit levels) lies more than 8 levels from the median of its 3 x 3 neighbourhood. Speckle that
// stands still while the picture moves reads as dirt on the screen; real fine detail (the edge of
// a fractal) scores too, which is why the fractals get a looser goal. Each wallpaper is drawn as
// `nimbo-shader render` draws it, at 1920x1080, at 23, 37 and 71 s after it was chosen, and the
// worst of the three is judged.
//
//   grain [--size WxH] [--times T,T,...] [--only NAME] [FILE.fsh ...]
//
// With files, those are measured instead of the nine (goal: the flat one). Without DISPLAY it
// draws through Mesa's surfaceless EGL.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "shadertool/OffscreenView.h"
#include "shadertool/Render.h"
#include "shadertool/ShaderBuild.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"

namespace {

constexpr double kLevels = 8.0;

// Share of the inner pixels (those with a full neighbourhood) that stand out from their 3 x 3
// median by more than kLevels.
double grainShare(const std::vector<unsigned char>& rgba, int width, int height)
{
    if (width < 3 || height < 3)
        return 0.0;
    std::vector<float> luma(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < luma.size(); ++i)
        luma[i] = 0.299f * rgba[4 * i] + 0.587f * rgba[4 * i + 1] + 0.114f * rgba[4 * i + 2];
    long long grains = 0;
    float around[9];
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            int k = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    around[k++] = luma[static_cast<std::size_t>(y + dy) * width + (x + dx)];
            std::nth_element(around, around + 4, around + 9);
            const float self = luma[static_cast<std::size_t>(y) * width + x];
            grains += std::abs(self - around[4]) > kLevels ? 1 : 0;
        }
    }
    return static_cast<double>(grains) / (static_cast<double>(width - 2) * (height - 2));
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Fine fractal detail is real and scores as grain: the fractals get a looser goal.
double goalFor(const std::string& name)
{
    return name.compare(0, 5, "Julia") == 0 || name == "Mandelbrot" ? 0.02 : 0.005;
}

std::vector<double> parseTimes(const char* text)
{
    std::vector<double> times;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const double t = std::strtod(p, &end);
        if (end == p || t < 0.0)
            return {};
        times.push_back(t);
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            return {};
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    int width = 1920, height = 1080;
    std::vector<double> times = {23.0, 37.0, 71.0};
    std::string only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 3 || height < 3) {
                std::fprintf(stderr, "grain: --size wants WxH, 3 or more a side\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--times") == 0 && i + 1 < argc) {
            times = parseTimes(argv[++i]);
            if (times.empty()) {
                std::fprintf(stderr, "grain: --times wants seconds, e.g. 23,37,71\n");
                return 2;
            }
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (argv[i][0] != '-') {
            files.push_back(argv[i]);
        } else {
            std::fprintf(stderr, "usage: grain [--size WxH] [--times T,T,...] [--only NAME] [FILE.fsh ...]\n");
            return 2;
        }
    }

    bench::printHeader("grain", "share of pixels more than 8 levels from their 3x3 median, worst of the times",
                       argc, argv);
    if (files.empty()) {
        const std::string resources = bench::executableFolder() + "Resources/";
        for (int index = 0; index < kWallpaperCount; ++index) {
            const std::string path = resources + wallpaperShaderPath(index);
            if (only.empty() || nameOf(path) == only)
                files.push_back(path);
        }
    }

    std::string error;
    shadertool::OffscreenView* view = shadertool::OffscreenView::create(width, height, error);
    if (!view) {
        std::fprintf(stderr, "grain: %s\n", error.c_str());
        return 1;
    }
    Stage stage(view);
    int failed = 0;
    bool allBuilt = true;
    for (const std::string& path : files) {
        const std::string name = nameOf(path);
        double worst = 0.0;
        std::string each;
        for (double t : times) {
            // A fresh node for every time, as a fresh choice of the wallpaper would give.
            shadertool::BuildReport report = shadertool::buildShaderFile(path);
            if (!report.ok()) {
                shadertool::printReport(report, stdout);
                allBuilt = false;
                break;
            }
            const std::vector<unsigned char> pixels = shadertool::renderFrame(stage, *view, report.node.get(), t);
            const double share = grainShare(pixels, width, height);
            worst = std::max(worst, share);
            char part[64];
            std::snprintf(part, sizeof part, "%s%g s %.3f %%", each.empty() ? "" : ", ", t, share * 100.0);
            each += part;
        }
        const double goal = goalFor(name);
        const bool pass = worst <= goal;
        failed += pass ? 0 : 1;
        char goalText[32];
        std::snprintf(goalText, sizeof goalText, "<= %g %%", goal * 100.0);
        std::printf("%s %dx%d: %s\n", name.c_str(), width, height, each.c_str());
        bench::printResult((name + " grain, worst").c_str(), worst * 100.0, "%", goalText, pass);
    }
    std::printf("%s: %d over the goal%s\n", failed == 0 && allBuilt ? "PASS" : "FAIL", failed,
                allBuilt ? "" : ", and some shader did not build");
    return allBuilt ? 0 : 1;
}
