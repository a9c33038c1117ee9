// Heap allocations per steady-state frame of the real run loop, with a shader node drawing and
// the pointer dragged across the view (a press, a move on every frame, a release) and no resize.
//
//   frame_alloc [--frames N] [--wallpaper INDEX] [--monitors 2] [--scale S] [--all-stacks]
//
// The frames go through the program's session of monitors; with --monitors 2 into the view and a
// second 1280x1024 view sharing its context, as on a desktop of two monitors, each with a node of
// its own; the drag is on the first.
//
// The pointer is driven through the window system (XTest from a helper process on X11, SendInput
// under Windows), so the moves take the whole path: GLFW's event poll, the view's cursor callback,
// the touch dispatch and the node's handler. The Windows build counts every allocation of the
// program's own code, GLFW and the C++ run-time included (AllocationCounterWin32.cpp).
// Without --wallpaper the node draws Bench/Uniforms.fsh, cheap but reading every uniform. With
// --scale every monitor is drawn at that render scale: into its target and upscaled.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <GLFW/glfw3.h>

#include "2d/Scene.h"
#include "AllocationCounter.h"
#include "BareGL.h"
#include "BenchSupport.h"
#include "PointerDriver.h"
#include "base/Director.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/FramePacing.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/ShaderNode.h"
#include "renderer/Renderer.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperSession.h"

using namespace cocos2d;

namespace {

PointerDriver pointer;

// One drag over the window: move to the start, press, one move per frame along a circle, release.
// The window's centre is read once, before anything is counted.
void drag(GLFWwindow* window, int frame, int begin, int end)
{
    static GLFWwindow* measured = nullptr;
    static int cx = 0, cy = 0;
    if (measured != window) {
        int wx = 0, wy = 0, ww = 0, wh = 0;
        glfwGetWindowPos(window, &wx, &wy);
        glfwGetWindowSize(window, &ww, &wh);
        cx = wx + ww / 2;
        cy = wy + wh / 2;
        measured = window;
    }
    if (frame == begin - 1) {
        pointer.send('m', cx + 200, cy);
    } else if (frame == begin) {
        pointer.send('p');
    } else if (frame > begin && frame < end) {
        const double a = 0.05 * (frame - begin);
        pointer.send('m', cx + static_cast<int>(200.0 * std::cos(a)), cy + static_cast<int>(200.0 * std::sin(a)));
    } else if (frame == end) {
        pointer.send('r');
    }
}

const int kWarmupFrames = 120;

class AllocApp : public Application {
public:
    AllocApp(int frames, int wallpaper, int monitors, float scale)
        : _frames(frames), _wallpaper(wallpaper), _monitors(monitors), _scale(scale)
    {
    }

    ~AllocApp() override { _session.detach(); }

    void setContextAttributes() override
    {
        GLContextAttrs attrs = GLView::kDefaultContextAttrs;
        GLView::setGLContextAttrs(attrs);
    }

    bool launch() override
    {
        Director* director = Director::getInstance();
        _view = GLViewImpl::create("Wallpaper", false);
        if (!_view)
            return false;
        Stage::setUp(_view);
        _session.addMonitor(_view, "first");
        if (_monitors > 1) {
            if (GLViewImpl* second = GLViewImpl::createSharing("Wallpaper", Rect{0.0f, 0.0f, 1280.0f, 1024.0f}, _view)) {
                // Beside the first, which the drag is on, rather than over it.
                int x = 0, y = 0, width = 0, height = 0;
                glfwGetWindowPos(_view->getWindow(), &x, &y);
                glfwGetWindowSize(_view->getWindow(), &width, &height);
                glfwSetWindowPos(second->getWindow(), x + width + 16, y);
                _session.addMonitor(second, "second");
            }
        }
        _session.attach();
        for (std::size_t i = 0; i < _session.monitorCount(); ++i)
            _session.fixScale(_session.monitorAt(i), _scale);
        if (_wallpaper >= 0) {
            selectWallpaper(_wallpaper);
        } else {
            for (std::size_t i = 0; i < _session.monitorCount(); ++i) {
                Scene* scene = Scene::create();
                scene->addChild(ShaderNode::fromShaderFiles("", "Bench/Uniforms.fsh"));
                if (i == 0)
                    director->runWithScene(scene);
                else
                    _session.showScene(_session.monitorAt(i), scene);
            }
        }
        director->setAfterDrawCallback([this] { step(); });
        return true;
    }

    void enterBackground() override { Director::getInstance()->stopAnimation(); }
    void enterForeground() override { Director::getInstance()->startAnimation(); }

    int touchFrames = 0;   // counted frames that ended with the touch active
    int pressedFrame = -1;
    bool completed = false;

private:
    // Runs inside every frame, after drawing: counting starts at the end of one frame and stops
    // at the end of the frame _frames later, so exactly _frames whole run-loop iterations count.
    void step()
    {
        // Once a frame, after its last monitor.
        const uint32_t drawing = Director::getInstance()->getRenderer()->frame().surfaceId;
        if (drawing != _session.monitorAt(_session.monitorCount() - 1))
            return;
        const int f = _frame++;
        if (f < kWarmupFrames) {
            drag(_view->getWindow(), f, 30, 90);  // a first drag, so that one-time growth is not mistaken for steady state
        } else if (f == kWarmupFrames) {
            bench::alloc::start();
        } else if (f < kWarmupFrames + _frames) {
            const int c = f - kWarmupFrames;
            drag(_view->getWindow(), c, 50, _frames - 50);
            if (_view->isTouchActive())
                ++touchFrames;
        } else {
            bench::alloc::stop();
            completed = true;
            _view->end();
        }
    }

    GLViewImpl* _view = nullptr;
    int _frames;
    int _wallpaper;
    int _monitors;
    float _scale;
    int _frame = 0;
    WallpaperSession _session;
};

// The same frames without the engine: the allocations that GLFW, Xlib and Mesa make on their own.
bool runBare(int frames)
{
    bench::BareGL gl;
    if (!gl.open(960, 640))
        return false;
    const unsigned int program =
        gl.buildProgram(bench::readFile(FileUtils::getInstance()->fullPathForFilename("Bench/Uniforms.fsh")));
    gl.createQuad();
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Stage::kAnimationInterval));
    Clock::time_point nextFrame = Clock::now();
    int frame = 0;
    while (frame <= kWarmupFrames + frames) {
        const Clock::time_point now = Clock::now();
        if (now < nextFrame) {
            platform::sleepUntil(nextFrame);
            continue;
        }
        nextFrame += interval;
        if (nextFrame <= now)
            nextFrame = now + interval;
        gl.drawQuad(program);
        const int f = frame++;
        if (f < kWarmupFrames)
            drag(gl.window(), f, 30, 90);
        else if (f == kWarmupFrames)
            bench::alloc::start();
        else if (f < kWarmupFrames + frames)
            drag(gl.window(), f - kWarmupFrames, 50, frames - 50);
        else
            bench::alloc::stop();
        gl.swap();
        glfwPollEvents();
    }
    gl.deleteProgram(program);
    gl.close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 600;
    int wallpaper = -1;
    bool allStacks = false;
    int monitors = 1;
    float scale = 1.0f;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
            scale = static_cast<float>(std::atof(argv[++i]));
            continue;
        }
        if (!std::strcmp(argv[i], "--monitors") && i + 1 < argc) {
            monitors = std::atoi(argv[++i]);
            continue;
        }
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--wallpaper") && i + 1 < argc)
            wallpaper = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--all-stacks"))
            allStacks = true;
    }
    bench::printHeader("frame_alloc", "heap allocations per steady-state frame, pointer dragged, no resize", argc, argv);
    std::printf("goal: 0 allocations per frame on the frame path (malloc, calloc, realloc, memalign, operator new)\n");

    // The counter has to see the allocations it is shown, or a zero below means nothing.
    bench::alloc::start();
    void* volatile probe = std::malloc(24);
    int* volatile object = new int(7);
    bench::alloc::stop();
    std::free(probe);
    delete object;
    const bool hookWorks = bench::alloc::mainThreadCount() == 2;
    std::printf("counter check: one malloc and one new seen as %zu\n", bench::alloc::mainThreadCount());
    if (!hookWorks)
        return 1;

    if (!pointer.start()) {
        std::printf("error: no pointer driver\n");
        return 1;
    }
    bench::keepDisplayOpen();

    AllocApp app(frames, wallpaper, monitors, scale);
    if (app.run() != 0 || !app.completed) {
        std::printf("error: the run loop did not start (no display or GL?)\n");
        return 1;
    }
    const size_t mainCount = bench::alloc::mainThreadCount();
    const size_t otherCount = bench::alloc::otherThreadCount();
    const bench::alloc::Origins engine = bench::alloc::origins();
    std::printf("shader: %s\n", wallpaper >= 0 ? wallpaperShaderPath(wallpaper) : "Bench/Uniforms.fsh");
    bench::printInfo("monitors", monitors, "");
    bench::printInfo("render scale", scale, "");
    bench::printInfo("frames counted", frames, "");
    bench::printInfo("frames with the pointer dragging", app.touchFrames, "");
    bench::printInfo("engine loop: allocations, main thread", static_cast<double>(mainCount), "");
    bench::printInfo("engine loop: allocations, driver threads", static_cast<double>(otherCount), "");
    bench::printInfo("engine loop: library allocations per frame", static_cast<double>(engine.libraries) / frames, "");
    const double perFrame = static_cast<double>(engine.ours) / frames;
    bench::printResult("engine loop: our allocations per frame", perFrame, "", "0", engine.ours == 0);
    bench::alloc::printStacks(allStacks);

    if (!runBare(frames)) {
        std::printf("error: the bare loop could not run\n");
        return 1;
    }
    const bench::alloc::Origins bare = bench::alloc::origins();
    bench::printInfo("bare loop: library allocations per frame", static_cast<double>(bare.libraries) / frames, "");
    bench::printInfo("bare loop: our allocations per frame", static_cast<double>(bare.ours) / frames, "");
    if (allStacks)
        bench::alloc::printStacks(true);
    if (!pointer.finish()) {
        std::printf("error: the pointer driver failed\n");
        return 1;
    }
    return 0;
}
