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
#include "wallpaper/Stage.h"

namespace shadertool {

namespace {

// A block switches scenes once; its first frames pay for that and are not timed.
constexpr int kBlockFrames = 12;
constexpr int kUntimedFrames = 2;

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
    const fs::path file = folder / ("nimbo-shader-solid-" + std::to_string(random()) + ".fsh");
    {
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
    scenes[0]->retain();
    scenes[1]->retain();

    const Cost cost = alternateBlocks(frames, [&](int which, bool firstInBlock) {
        if (firstInBlock)
            stage.showScene(scenes[which]);
        const auto start = std::chrono::steady_clock::now();
        stage.frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Stage::advance(which ? shader : solid, Stage::kAnimationInterval);
        return ms;
    });
    // The running one stays with the Director until the stage ends.
    scenes[0]->release();
    scenes[1]->release();
    stage.setAfterDraw(nullptr);
    return cost;
}

} // namespace shadertool
