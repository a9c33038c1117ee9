// What each wallpaper costs to draw: its frame time over a solid-colour shader's at the same size,
// measured side by side in one run (blocks of frames alternate between the two), through the
// wallpaper's own frame (Director, ShaderNode, uniforms) with glFinish ending every frame. This
// is nimbo-shader's bench, for the nine wallpapers at two screen sizes, against their budgets.
//
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a shader_cost [--frames N] [--only NAME]
//
// (without DISPLAY it draws through Mesa's surfaceless EGL and needs no xvfb-run). The budgets
// are defined at 1920x1080 on llvmpipe with two threads, so only that size is judged against
// them; the 960x640 ratios are figures that show how each cost scales with the screen. The
// machine is shared: run it two or three times and quote the typical ratios.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "shadertool/Cost.h"
#include "shadertool/OffscreenView.h"
#include "shadertool/ShaderBuild.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"

namespace {

struct Budget {
    const char* file;  // under Resources/
    double ratio;
};

// Flat pictures, then the escape-time fractals, then the ray-marched skies.
double budgetFor(const std::string& path)
{
    static const Budget budgets[] = {
        {"Shaders/Clouds_2D.fsh", 6.0},      {"Shaders/Solid_Bubbles.fsh", 6.0},
        {"Shaders/Colourful_Bubbles.fsh", 6.0}, {"Shaders/Julia_Traps.fsh", 15.0},
        {"Shaders/Julia_Distance.fsh", 15.0}, {"Shaders/Mandelbrot.fsh", 15.0},
        {"Shaders/Clouds_3D.fsh", 60.0},      {"Shaders/Clouds_Max.fsh", 60.0},
        {"Shaders/Clouds_Prtean.fsh", 60.0},
    };
    for (const Budget& b : budgets)
        if (path == b.file)
            return b.ratio;
    return 0.0;
}

std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 60;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: shader_cost [--frames N] [--only NAME]\n");
            return 2;
        }
    }
    if (frames < 1) {
        std::fprintf(stderr, "shader_cost: --frames wants 1 or more\n");
        return 2;
    }

    bench::printHeader("shader_cost", "each wallpaper's frame time over a solid colour's, same run, same size", argc,
                       argv);
    if (std::getenv("DISPLAY"))
        bench::keepDisplayOpen();
    const std::string resources = bench::executableFolder() + "Resources/";
    const int sizes[2][2] = {{1920, 1080}, {960, 640}};

    bool allBuilt = true;
    int failed = 0;
    for (const auto& size : sizes) {
        std::string error;
        shadertool::OffscreenView* view = shadertool::OffscreenView::create(size[0], size[1], error);
        if (!view) {
            std::fprintf(stderr, "shader_cost: %s\n", error.c_str());
            return 1;
        }
        std::printf("size %dx%d through the %s, medians of %d frames each\n", size[0], size[1], view->backendName(),
                    frames);
        Stage stage(view);
        for (int index = 0; index < kWallpaperCount; ++index) {
            const std::string relative = wallpaperShaderPath(index);
            const std::string name = nameOf(relative);
            if (!only.empty() && name != only)
                continue;
            shadertool::BuildReport report = shadertool::buildShaderFile(resources + relative);
            // A node joins one scene only: every wallpaper gets a solid colour of its own.
            shadertool::BuildReport solid = shadertool::buildSolidColour();
            if (!report.ok() || !solid.ok()) {
                shadertool::printReport(report.ok() ? solid : report, stdout);
                allBuilt = false;
                continue;
            }
            const shadertool::Cost cost = shadertool::measureCost(stage, report.node.get(), solid.node.get(), frames);
            const double budget = budgetFor(relative);
            const std::string figure = name + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            const std::string goal = "<= " + std::to_string(static_cast<int>(budget));
            bench::printInfo((figure + " frame").c_str(), cost.shaderMs, "ms");
            bench::printInfo((figure + " solid colour").c_str(), cost.solidMs, "ms");
            if (size[0] == 1920) {
                const bool pass = cost.ratio() > 0.0 && cost.ratio() <= budget;
                failed += pass ? 0 : 1;
                bench::printResult((figure + " cost ratio").c_str(), cost.ratio(), "x", goal.c_str(), pass);
            } else {
                bench::printInfo((figure + " cost ratio").c_str(), cost.ratio(), "x");
            }
        }
    }
    std::printf("%s: %d over budget at 1920x1080%s\n", failed == 0 && allBuilt ? "PASS" : "FAIL", failed,
                allBuilt ? "" : ", and some wallpaper did not build");
    return allBuilt ? 0 : 1;
}
