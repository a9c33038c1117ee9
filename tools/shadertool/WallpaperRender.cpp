/*
 * Draws a wallpaper plan into an offscreen view, either to read its pixels or to measure its cost.
 * Both ways start a PassRunner with startRunner, let frameOf turn a FixedClock and a frame index
 * into the frame's inputs, and draw with drawOn. Shader time comes from the index, never from real
 * time, so the same clock gives the same times again.
 */
#include "shadertool/WallpaperRender.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "renderer/backend/GL.h"
#include "shadertool/OffscreenView.h"
#include "wallpaper/PassRunner.h"

namespace shadertool {

namespace {

bool startRunner(PassRunner& runner, const WallpaperPlan& plan, OffscreenView& view, std::string& error)
{
    if (!runner.build(plan)) {
        // A negative failedPass means that no single pass is to blame, so there is no path to
        // name.
        error = runner.failedPass() >= 0 ? plan.passes[static_cast<std::size_t>(runner.failedPass())].path +
                                               " does not build"
                                         : "the OpenGL context has no textures or float targets (OpenGL 3.3 needed)";
        return false;
    }
    if (!runner.resize(view.width(), view.height())) {
        error = "cannot make float targets of " + std::to_string(view.width()) + "x" + std::to_string(view.height());
        return false;
    }
    return true;
}

void drawOn(OffscreenView& view, PassRunner& runner, const FrameInputs& frame)
{
    view.makeCurrent();
    cocos2d::gl::Viewport(0, 0, view.width(), view.height());
    runner.drawFrame(frame);
}

} // namespace

// A lone pass without a target of its own needs just the frame asked for; otherwise all frames
// from 0 up are drawn. Adding 0.5 rounds to the nearest frame: a time of 10 frame lengths gives 10
// + 1 = 11 frames.
long framesNeeded(const WallpaperPlan& plan, double time)
{
    if (plan.passes.size() < 2 && !plan.imageHasTarget)
        return 1;
    return static_cast<long>(std::floor(time / kFrameSeconds + 0.5)) + 1;
}

FrameInputs frameOf(const FixedClock& clock, long index, const cocos2d::Size& pixels, const cocos2d::Size& design)
{
    FrameInputs frame;
    // Counts back from the last frame, which falls on clock.time: with 3 frames, index 0 is two
    // frame lengths earlier. Times before the start become 0.
    const double t = std::max(0.0, clock.time - static_cast<double>(clock.frames - 1 - index) * kFrameSeconds);
    frame.time = static_cast<float>(clock.period > 0.0 ? std::fmod(t, clock.period) : t);
    frame.delta = static_cast<float>(kFrameSeconds);
    frame.frameRate = 60.0f;
    // Taken from t before the loop period is applied, so the frame number keeps rising when the
    // time starts again.
    frame.frame = static_cast<int>(std::floor(t / kFrameSeconds + 0.5));
    frame.date = localDate(clock.start, t);
    frame.pixels = pixels;
    frame.design = design;
    frame.pointer.position = clock.click ? clock.mouse : cocos2d::Vec2(design.width * 0.5f, design.height * 0.5f);
    frame.pointer.pressedAt = frame.pointer.position;
    frame.pointer.everPressed = frame.pointer.down = clock.click;
    return frame;
}

bool renderWallpaper(const WallpaperPlan& plan, OffscreenView& view, const cocos2d::Size& design,
                     const FixedClock& clock, std::vector<unsigned char>& pixels, std::string& error)
{
    PassRunner runner;
    if (!startRunner(runner, plan, view, error))
        return false;
    const cocos2d::Size size(static_cast<float>(view.width()), static_cast<float>(view.height()));
    for (long i = 0; i < clock.frames; ++i)
        drawOn(view, runner, frameOf(clock, i, size, design));
    // Only the last frame is read; the earlier ones just lead up to it.
    pixels = view.readPixels();
    return true;
}

bool measureWallpaperCost(const WallpaperPlan& plan, OffscreenView& view, const cocos2d::Size& design, int frames,
                          Cost& cost, std::string& error)
{
    WallpaperPlan solid;
    solid.passes.resize(1);
    solid.passes[0].text = kSolidColourShader;
    solid.passes[0].path = "solid colour";
    // Both runners are built and sized before timing starts, so that work is not in the cost.
    PassRunner runners[2];
    if (!startRunner(runners[0], solid, view, error) || !startRunner(runners[1], plan, view, error))
        return false;
    const cocos2d::Size size(static_cast<float>(view.width()), static_cast<float>(view.height()));
    FixedClock clock;
    clock.time = 10.0;
    long index[2] = {0, 0};
    cost = alternateBlocks(frames, [&](int which, bool) {
        // With frames one above the index, frameOf subtracts nothing and t equals clock.time. Each
        // runner has its own index, so both go through the same times from 10 s on.
        clock.frames = index[which] + 1;
        clock.time = 10.0 + static_cast<double>(index[which]) * kFrameSeconds;
        const FrameInputs frame = frameOf(clock, index[which], size, design);
        ++index[which];
        const auto start = std::chrono::steady_clock::now();
        drawOn(view, runners[which], frame);
        // Waits until the GL work is done; without it the clock would mostly measure the issuing
        // of commands.
        cocos2d::gl::Finish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
    return true;
}

} // namespace shadertool
