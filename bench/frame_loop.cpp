// The engine's run loop against a bare GLFW loop that draws the same quad with the same program,
// paced to the same deadlines with the same sleep: what the engine costs on top of the floor.
//
//   frame_loop [--seconds S] [--warmup W] [--variant shader|empty|both] [--rounds R] [--loop engine|bare|both]
//              [--bare-polls N]
//
// Each round runs the engine loop and the bare loop one after the other, alternating which goes
// first, and each is measured over S seconds after W seconds of warm-up. --loop runs one of the
// two alone, for profiling either under strace or perf (no ratio is printed then). --bare-polls
// makes the bare loop poll events N times a frame (the engine polls once, in the Director's frame),
// to see what each further poll would cost.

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
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/FramePacing.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kSolidShader = "Bench/Solid.fsh";

struct Sample {
    Clock::time_point when;
    double cpu = 0.0;
    double mainCpu = 0.0;
    unsigned int frames = 0;

    static Sample take(unsigned int frames)
    {
        Sample s;
        s.when = Clock::now();
        s.cpu = bench::processCpuSeconds();
        s.mainCpu = bench::threadCpuSeconds();
        s.frames = frames;
        return s;
    }
};

struct Totals {
    double wall = 0.0, cpu = 0.0, mainCpu = 0.0;
    unsigned int frames = 0;

    void add(const Sample& a, const Sample& b)
    {
        wall += std::chrono::duration<double>(b.when - a.when).count();
        cpu += b.cpu - a.cpu;
        mainCpu += b.mainCpu - a.mainCpu;
        frames += b.frames - a.frames;
    }
    double cpuPerSecond() const { return wall > 0.0 ? cpu / wall : 0.0; }
    double mainCpuPerSecond() const { return wall > 0.0 ? mainCpu / wall : 0.0; }
    double fps() const { return wall > 0.0 ? frames / wall : 0.0; }
};

// The program's own start-up, cut down to the view and one node: the window, design size and
// frame interval that AppDelegate sets, and a scene with a solid-colour node or nothing in it.
class LoopApp : public Application {
public:
    LoopApp(bool withShader, double warmup, double seconds) : _withShader(withShader), _warmup(warmup), _seconds(seconds) {}

    void setContextAttributes() override
    {
        GLContextAttrs attrs = GLView::kDefaultContextAttrs;
        GLView::setGLContextAttrs(attrs);
    }

    bool launch() override
    {
        Director* director = Director::getInstance();
        GLViewImpl* view = GLViewImpl::create("Wallpaper", false);
        if (!view)
            return false;
        Stage::setUp(view);

        Scene* scene = Scene::create();
        if (_withShader)
            scene->addChild(ShaderNode::fromShaderFiles("", kSolidShader));
        director->runWithScene(scene);

        // The Director's own timers mark the window, so nothing is added to the frame path
        // but two one-shot timers.
        Scheduler* scheduler = director->getScheduler();
        scheduler->schedule([this, director](float) { _start = Sample::take(director->getTotalFrames()); }, this,
                            0.0f, 0, static_cast<float>(_warmup), false, "bench-start");
        scheduler->schedule(
            [this, director, view](float) {
                _stop = Sample::take(director->getTotalFrames());
                view->end();
            },
            this, 0.0f, 0, static_cast<float>(_warmup + _seconds), false, "bench-stop");
        return true;
    }

    void enterBackground() override { Director::getInstance()->stopAnimation(); }
    void enterForeground() override { Director::getInstance()->startAnimation(); }

    Sample _start, _stop;

private:
    bool _withShader;
    double _warmup, _seconds;
};

bool runEngine(bool withShader, double warmup, double seconds, Totals& totals)
{
    LoopApp app(withShader, warmup, seconds);
    if (app.run() != 0 || app._stop.frames == 0)
        return false;
    totals.add(app._start, app._stop);
    return true;
}

// Application::run's loop with the Director taken out: draw, present, poll.
int barePolls = 1;

bool runBare(bool withShader, double warmup, double seconds, Totals& totals)
{
    bench::BareGL gl;
    if (!gl.open(960, 640))
        return false;
    unsigned int program = 0;
    if (withShader) {
        FileUtils* files = FileUtils::getInstance();
        program = gl.buildProgram(bench::readFile(files->fullPathForFilename(kSolidShader)));
        if (!program) {
            gl.close();
            return false;
        }
        gl.createQuad();
    }

    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Stage::kAnimationInterval));
    const Clock::time_point begin = Clock::now();
    const Clock::time_point startAt = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(warmup));
    const Clock::time_point stopAt =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(warmup + seconds));
    Sample start, stop;
    bool started = false;
    unsigned int frames = 0;

    platform::beginFramePacing();
    Clock::time_point nextFrame = Clock::now();
    while (!glfwWindowShouldClose(gl.window())) {
        const Clock::time_point now = Clock::now();
        if (now >= nextFrame) {
            nextFrame += interval;
            if (nextFrame <= now)
                nextFrame = now + interval;
            if (!started && now >= startAt) {
                start = Sample::take(frames);
                started = true;
            } else if (started && now >= stopAt) {
                stop = Sample::take(frames);
                break;
            }
            if (withShader)
                gl.drawQuad(program);
            else
                gl.clear();
            gl.swap();
            ++frames;
            for (int poll = 0; poll < barePolls; ++poll)
                glfwPollEvents();
        } else {
            platform::sleepUntil(nextFrame);
        }
    }
    platform::endFramePacing();

    gl.deleteProgram(program);
    gl.close();
    if (stop.frames == 0) {
        std::fprintf(stderr, "bench: the bare window closed after %u frames\n", frames);
        return false;
    }
    totals.add(start, stop);
    return true;
}

// Paired by round: each round's engine leg ran next to its bare leg, so their ratio is free of
// the slow drift of a shared machine; the median of those ratios and its quartiles show how far
// a single pair can be trusted.
void reportPairs(const char* variant, const std::vector<double>& ratios)
{
    if (ratios.size() < 3)
        return;
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) { return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)]; };
    std::printf("figure  %s: per-round CPU ratio engine/bare: median %.4f, quartiles %.4f .. %.4f, range %.4f .. %.4f (%zu rounds)\n",
                variant, at(0.5), at(0.25), at(0.75), sorted.front(), sorted.back(), sorted.size());
    std::fflush(stdout);
}

void report(const char* variant, const Totals& engine, const Totals& bare)
{
    std::printf("-- variant %s\n", variant);
    std::string name;
    auto figure = [&](const char* what) {
        name = std::string(variant) + ": " + what;
        return name.c_str();
    };
    bench::printInfo(figure("engine wall seconds"), engine.wall, "s");
    bench::printInfo(figure("engine CPU seconds"), engine.cpu, "s");
    bench::printInfo(figure("bare wall seconds"), bare.wall, "s");
    bench::printInfo(figure("bare CPU seconds"), bare.cpu, "s");
    bench::printInfo(figure("engine CPU per wall second"), engine.cpuPerSecond(), "core");
    bench::printInfo(figure("bare CPU per wall second"), bare.cpuPerSecond(), "core");
    const double ratio = bare.cpuPerSecond() > 0.0 ? engine.cpuPerSecond() / bare.cpuPerSecond() : 0.0;
    bench::printResult(figure("CPU ratio engine/bare"), ratio, "x", "<= 1.05", ratio > 0.0 && ratio <= 1.05);
    // The loop's own thread: what the engine adds, without the noise of the driver's workers.
    bench::printInfo(figure("engine main-thread CPU per wall second"), engine.mainCpuPerSecond(), "core");
    bench::printInfo(figure("bare main-thread CPU per wall second"), bare.mainCpuPerSecond(), "core");
    bench::printInfo(figure("main-thread CPU ratio engine/bare"),
                     bare.mainCpuPerSecond() > 0.0 ? engine.mainCpuPerSecond() / bare.mainCpuPerSecond() : 0.0, "x");
    const double fps = engine.fps();
    bench::printResult(figure("engine frames per second"), fps, "fps", "60 +- 0.5", fps >= 59.5 && fps <= 60.5);
    bench::printInfo(figure("bare frames per second"), bare.fps(), "fps");
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0, warmup = 0.5;
    int rounds = 1;
    std::string variant = "both";
    std::string loops = "both";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--warmup"))
            warmup = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--variant"))
            variant = argv[i + 1];
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--loop"))
            loops = argv[i + 1];
        else if (!std::strcmp(argv[i], "--bare-polls"))
            barePolls = std::atoi(argv[i + 1]);
    }

    bench::keepDisplayOpen();
    bench::printHeader("frame_loop", "engine run loop vs bare GLFW loop, 960x640, 1/60 s deadlines", argc, argv);
    std::printf("goal: engine CPU <= 1.05 x bare CPU; engine delivers 60 +- 0.5 frames per second\n");
    if (barePolls != 1)
        std::printf("note: the bare loop polls events %d times a frame\n", barePolls);

    for (const bool withShader : {true, false}) {
        if ((withShader && variant == "empty") || (!withShader && variant == "shader"))
            continue;
        Totals engine, bare;
        std::vector<double> pairedRatios;
        for (int round = 0; round < rounds; ++round) {
            const Totals engineBefore = engine, bareBefore = bare;
            // Alternate which loop runs first, so that a drifting machine load favours neither.
            const bool engineFirst = round % 2 == 0;
            for (int leg = 0; leg < 2; ++leg) {
                const bool isEngine = (leg == 0) == engineFirst;
                if (loops != "both" && loops != (isEngine ? "engine" : "bare"))
                    continue;
                const bool ok = isEngine ? runEngine(withShader, warmup, seconds, engine)
                                         : runBare(withShader, warmup, seconds, bare);
                if (!ok) {
                    std::printf("error: the %s loop could not run (no display or GL?)\n", isEngine ? "engine" : "bare");
                    return 1;
                }
            }
            const double e = (engine.cpu - engineBefore.cpu) / (engine.wall - engineBefore.wall);
            const double b = (bare.cpu - bareBefore.cpu) / (bare.wall - bareBefore.wall);
            if (loops == "both" && b > 0.0)
                pairedRatios.push_back(e / b);
        }
        if (loops == "both") {
            report(withShader ? "solid-colour ShaderNode" : "empty scene", engine, bare);
            reportPairs(withShader ? "solid-colour ShaderNode" : "empty scene", pairedRatios);
        }
        else
            std::printf("%s loop alone: %.4f CPU s over %.4f s, %.4f fps\n", loops.c_str(), loops == "engine" ? engine.cpu : bare.cpu,
                        loops == "engine" ? engine.wall : bare.wall, loops == "engine" ? engine.fps() : bare.fps());
    }
    return 0;
}
