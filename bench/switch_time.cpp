// A wallpaper switch, from selectWallpaper to the end of the first frame of the new wallpaper,
// against a bare program that only reads, compiles, links and draws the same file once.
//
//   switch_time [--rounds R] [--only INDEX]
//
// Each measurement is a fresh process (the parent runs itself with --child), with Mesa's shader
// cache off, after 30 frames of a solid-colour wallpaper; engine and bare alternate, R of each
// per wallpaper, and the medians are compared.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "2d/Scene.h"
#include "BareGL.h"
#include "BenchSupport.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/GLViewImpl.h"
#include "renderer/backend/GL.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

// Both children draw this many frames before their clocks start, so window creation and the first
// frames' one-off work stay out of both figures.
const int kWarmFrames = 30;

// Prints "switch <seconds> <drawn>"; drawn is 0 when the wallpaper gave no program.
int childEngine(int index)
{
    GLViewImpl* view = GLViewImpl::create("Wallpaper", false);
    if (!view)
        return 1;
    Stage::setUp(view);
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    scene->addChild(ShaderNode::fromShaderFiles("", "Bench/Solid.fsh"));
    director->runWithScene(scene);
    for (int i = 0; i < kWarmFrames; ++i)
        director->mainLoop();
    // GL calls may still be queued when mainLoop returns; waiting here keeps the warm-up frames'
    // work out of the switch's time.
    gl::Finish();

    const Clock::time_point start = Clock::now();
    selectWallpaper(index);
    // Read before any frame of the new wallpaper, so it covers selectWallpaper alone; work the
    // driver puts off until the first draw shows up only in the full time.
    const double built = bench::secondsSince(start);
    director->mainLoop();
    gl::Finish();
    const double seconds = bench::secondsSince(start);

    // Looks for a linked program behind the scene's first child, so a switch that ended without
    // one is not taken for a fast one. The static_cast relies on that child being a ShaderNode; a
    // missing program state, or a program that is not a ProgramGL, counts as not drawn.
    bool drawn = false;
    if (Scene* running = director->getRunningScene()) {
        if (!running->getChildren().empty()) {
            auto* node = static_cast<ShaderNode*>(running->getChildren().front());
            auto* program = node->getProgramState() ? dynamic_cast<backend::ProgramGL*>(node->getProgramState()->getProgram()) : nullptr;
            drawn = program && program->getHandle() != 0;
        }
    }
    // The order is whole switch, drawn flag, build part; runChild's sscanf expects just these
    // three fields, so change both together, and childBare's line too.
    std::printf("switch %.6f %d %.6f\n", seconds, drawn ? 1 : 0, built);
    // In cocos2d, end() only marks the director for purging; the next mainLoop does the teardown.
    director->end();
    director->mainLoop();
    return 0;
}

// The baseline: the same warm-up and the same printed line as childEngine, but with plain GL calls
// in place of the engine. The file is read inside the timed part.
int childBare(int index)
{
    bench::BareGL gl;
    if (!gl.open(960, 640))
        return 1;
    const std::string root = FileUtils::getInstance()->getDefaultResourceRootPath();
    const unsigned int solid = gl.buildProgram(bench::readFile(root + "Bench/Solid.fsh"));
    gl.createQuad();
    for (int i = 0; i < kWarmFrames; ++i) {
        gl.drawQuad(solid);
        gl.swap();
        glfwPollEvents();
    }
    gl::Finish();

    const Clock::time_point start = Clock::now();
    const std::string source = bench::readFile(root + wallpaperShaderPath(index));
    // An unreadable or empty file gives program 0: nothing is drawn, the swap still happens, and
    // the line reports drawn as 0.
    const unsigned int program = source.empty() ? 0 : gl.buildProgram(source);
    const double built = bench::secondsSince(start);
    if (program)
        gl.drawQuad(program);
    gl.swap();
    gl::Finish();
    const double seconds = bench::secondsSince(start);
    std::printf("switch %.6f %d %.6f\n", seconds, program ? 1 : 0, built);
    gl.deleteProgram(program);
    gl.deleteProgram(solid);
    gl.close();
    return 0;
}

// Negative times mean that the child printed no result line; main takes that as a failed process.
struct Run {
    double seconds = -1.0;
    double built = -1.0;
    bool drawn = false;
};

Run runChild(const std::string& self, const char* kind, int index)
{
    const std::string command = "'" + self + "' --child " + kind + " " + std::to_string(index);
    Run run;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        // Reads to the end of the child's output and skips lines in other forms, so messages from
        // libraries on stdout do no harm.
        while (std::fgets(line, sizeof line, p)) {
            int drawn = 0;
            if (std::sscanf(line, "switch %lf %d %lf", &run.seconds, &drawn, &run.built) == 3)
                run.drawn = drawn != 0;
        }
        pclose(p);
    }
    return run;
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

} // namespace

int main(int argc, char** argv)
{
    // Before any GL: every compile in these processes starts cold.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // Matches the command line runChild builds: program, --child, kind, index. It must come before
    // the parent's printing, or each child would start a whole bench of its own.
    if (argc == 4 && !std::strcmp(argv[1], "--child")) {
        const int index = std::atoi(argv[3]);
        return !std::strcmp(argv[2], "engine") ? childEngine(index) : childBare(index);
    }

    int rounds = 3, only = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--only"))
            only = std::atoi(argv[i + 1]);
    }
    bench::keepDisplayOpen();
    bench::printHeader("switch_time", "selectWallpaper to the end of its first frame vs read+compile+link+draw, 960x640",
                       argc, argv);
    std::printf("goal: engine switch <= 1.1 x bare, for each wallpaper (medians of %d cold processes each)\n", rounds);
    std::printf("%-28s %10s %10s %8s %10s %10s  %s\n", "wallpaper", "engine s", "bare s", "ratio", "eng build", "bare build",
                "goal <= 1.1");

    const std::string self = bench::executableFolder() + "switch_time";
    bool allPass = true;
    for (int index = 0; index < kWallpaperCount; ++index) {
        if (only >= 0 && index != only)
            continue;
        std::vector<double> engine, bare, engineBuilt, bareBuilt;
        bool drawn = true;
        for (int r = 0; r < rounds; ++r) {
            // Alternate which goes first, so that neither always meets the busier moment.
            for (int leg = 0; leg < 2; ++leg) {
                // Round 0 runs engine then bare, round 1 bare then engine, and so on.
                const bool isEngine = (leg == 0) == (r % 2 == 0);
                const Run run = runChild(self, isEngine ? "engine" : "bare", index);
                if (run.seconds < 0.0) {
                    std::printf("error: a child process failed (no display or GL?)\n");
                    return 1;
                }
                // One run without a program, engine or bare, fails the wallpaper for good, since
                // its time says nothing about a real switch.
                drawn = drawn && run.drawn;
                (isEngine ? engine : bare).push_back(run.seconds);
                (isEngine ? engineBuilt : bareBuilt).push_back(run.built);
            }
        }
        const double e = median(engine), b = median(bare);
        // With medians of 0.54 s and 0.50 s the ratio is 1.08 and passes; 0.60 s against 0.50 s is
        // 1.2 and fails.
        const double ratio = b > 0.0 ? e / b : 0.0;
        const bool pass = drawn && ratio <= 1.1;
        allPass = allPass && pass;
        std::printf("%-28s %10.4f %10.4f %8.3f %10.4f %10.4f  %s\n", wallpaperShaderPath(index), e, b, ratio,
                    median(engineBuilt), median(bareBuilt), drawn ? (pass ? "PASS" : "FAIL") : "FAIL (no program: missing or broken file)");
        // Shows each row as soon as it is measured, even when stdout is a pipe and would be
        // buffered.
        std::fflush(stdout);
    }
    std::printf("all wallpapers: %s\n", allPass ? "PASS" : "FAIL");
    // Status 1 is kept for a child that failed to run; the verdict on speed is only in the printed
    // text.
    return 0;
}
