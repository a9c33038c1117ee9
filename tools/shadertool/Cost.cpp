/*
 * Measures what a shader costs to draw, in two ways that both work on a Stage and end each frame
 * with glFinish, so that a clock reading covers the GPU's work too. One way draws the shader and a
 * plain reference in alternating blocks and compares the medians. The other draws the shader at
 * one render scale after another, feeding the measured frames to a RenderScale to see where it
 * goes next. Both set the stage's after-draw hook and clear it before they return, so they have to
 * run one after the other.
 */
#include "shadertool/Cost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "2d/Scene.h"
#include "renderer/backend/GL.h"
#include "wallpaper/ShaderNode.h"
#include "renderer/SurfaceCanvas.h"
#include "wallpaper/RenderScale.h"
#include "wallpaper/Stage.h"

namespace shadertool {

namespace {

// A block switches scenes once; its first frames pay for that and are not timed.
constexpr int kBlockFrames = 12;
constexpr int kUntimedFrames = 2;

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the
// middle pair: 1, 2, 4, 9 gives 3. No values give 0, which Cost::ratio() then turns into a ratio
// of 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

} // namespace

const char* const kSolidColourShader = "void main()\n{\n    gl_FragColor = vec4(0.2, 0.4, 0.6, 1.0);\n}\n";

// Each block yields 10 timed frames out of 12. With frames = 25 that takes three blocks of each
// drawing, 72 draws in all, and the last 5 frames of each third block are drawn but dropped, so
// both medians rest on exactly 25 values. With frames at 0 or below nothing is drawn.
Cost alternateBlocks(int frames, const std::function<double(int which, bool firstInBlock)>& draw)
{
    std::vector<double> times[2];
    for (int which = 0; static_cast<int>(times[0].size()) < frames || static_cast<int>(times[1].size()) < frames;
         which = 1 - which) {
        for (int i = 0; i < kBlockFrames; ++i) {
            const double ms = draw(which, i == 0);
            if (i >= kUntimedFrames && static_cast<int>(times[which].size()) < frames)
                times[which].push_back(ms);
        }
    }
    Cost cost;
    cost.shaderMs = median(times[1]);
    cost.solidMs = median(times[0]);
    cost.frames = frames;
    return cost;
}

BuildReport buildSolidColour()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error)
        folder = ".";
    std::random_device random;
    // The random number keeps two runs at the same time from writing to one file.
    const fs::path file = folder / ("nimbo-shader-solid-" + std::to_string(random()) + ".fsh");
    {
        // The inner scope closes the stream, so the whole text is on disk before buildShaderFile
        // reads it.
        std::ofstream out(file, std::ios::binary);
        out << kSolidColourShader;
    }
    BuildReport report = buildShaderFile(file.string());
    fs::remove(file, error);
    return report;
}

Cost measureCost(Stage& stage, ShaderNode* shader, ShaderNode* solid, int frames, double startTime)
{
    stage.setAfterDraw([] { cocos2d::gl::Finish(); });
    Stage::advance(shader, startTime);
    Stage::advance(solid, startTime);

    // One scene for each, kept here and switched in turn as the wallpaper switches scenes.
    cocos2d::Scene* scenes[2] = {cocos2d::Scene::create(), cocos2d::Scene::create()};
    scenes[0]->addChild(solid);
    scenes[1]->addChild(shader);
    // Scenes from create() are autoreleased. Without a reference held here, the one not on screen
    // would be freed while the blocks still switch back to it.
    scenes[0]->retain();
    scenes[1]->retain();

    const Cost cost = alternateBlocks(frames, [&](int which, bool firstInBlock) {
        if (firstInBlock)
            stage.showScene(scenes[which]);
        const auto start = std::chrono::steady_clock::now();
        stage.frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Moved on after the time is taken, and just for the node that was drawn, so each shader's
        // clock counts its own frames.
        Stage::advance(which ? shader : solid, Stage::kAnimationInterval);
        return ms;
    });
    // The running one stays with the Director until the stage ends.
    scenes[0]->release();
    scenes[1]->release();
    stage.setAfterDraw(nullptr);
    return cost;
}

ScaleChoice chooseScale(Stage& stage, ShaderNode* shader, double startTime)
{
    WallpaperSession& session = stage.session();
    const MonitorId monitor = stage.monitor();
    cocos2d::SurfaceCanvas* canvas = session.canvasOf(monitor);
    stage.setAfterDraw([] { cocos2d::gl::Finish(); });
    Stage::advance(shader, startTime);
    stage.show(shader);

    constexpr double kFrame = 1.0 / 60.0;
    constexpr int kMeasured = 2 * RenderScale::kWindowFrames;
    ScaleChoice choice;
    choice.budgetMs = 1000.0 * RenderScale::budgetFor(kFrame);
    RenderScale scale;
    scale.setLowest(shader->getLowestScale());
    RenderScale::Clock::time_point now{};
    const auto frameStep =
        std::chrono::duration_cast<RenderScale::Clock::duration>(std::chrono::duration<double>(kFrame));
    // The bound ends the search even if the scale keeps stepping back and forth between two sizes.
    for (std::size_t visits = 0; visits < 2 * RenderScale::kStepCount; ++visits) {
        const float at = scale.scale();
        session.fixScale(monitor, at);
        // The first frames at a size make its target and compile the shader for it.
        for (int i = 0; i < 3; ++i)
            stage.frame();
        std::vector<FrameCost> costs;
        FrameCost cost;
        float drawnAt = 0.0f;
        // Timings can arrive some frames after their draw, or not at all. The cap of four times
        // the wanted count stops the wait, and the inner loop empties whatever the meter has
        // ready.
        for (int frame = 0; static_cast<int>(costs.size()) < kMeasured && frame < 4 * kMeasured; ++frame) {
            stage.frame();
            Stage::advance(shader, kFrame);
            while (canvas->meter().take(cost, drawnAt)) {
                // Late results from the size visited before would spoil this step's medians.
                if (drawnAt == at)
                    costs.push_back(cost);
            }
        }
        choice.gpuTime = canvas->meter().measuresGpu();
        std::vector<double> totals, scaled;
        for (const FrameCost& c : costs) {
            totals.push_back(1000.0 * c.total);
            scaled.push_back(1000.0 * c.scaled);
        }
        choice.steps.push_back({at, median(totals), median(scaled)});
        // The step is already recorded, with medians of 0, but there is nothing to hand to the
        // RenderScale.
        if (costs.empty())
            break;
        // Handed over as the wallpaper's frames would come, until the choice moves or holds.
        bool moved = false;
        const auto until = now + RenderScale::kHold + std::chrono::seconds(1);
        // The measured frames are replayed in a circle, so a few dozen can fill several seconds of
        // simulated time. The clock runs on from one visit to the next and is never reset, as the
        // RenderScale's hold is judged by it.
        for (std::size_t i = 0; !moved && now < until; ++i, now += frameStep)
            moved = scale.addFrame(now, at, costs[i % costs.size()], kFrame);
        if (!moved)
            break;
    }
    session.fixScale(monitor, 0.0f);
    stage.setAfterDraw(nullptr);
    return choice;
}

} // namespace shadertool
