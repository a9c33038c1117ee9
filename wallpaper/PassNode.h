#pragma once

// A wallpaper in another dialect than ours, or a wallpaper folder, as a node: its passes drawn by
// a PassRunner over the whole of the surface it is drawn on. Like a ShaderNode it is drawn on one
// surface (each monitor shows a node of its own), and reads everything of that surface from the
// renderer's frame: its sizes (buffers follow the monitor's size in pixels), its pointer, its
// projection. The inputs of every pass are written from one FrameInputs, filled once per frame:
// the frame path allocates nothing and looks nothing up by name.
//
// The runner draws where the renderer executes its commands: the node queues a command that
// calls it back, in place of a quad of its own.

#include <cstdint>
#include <ctime>
#include <memory>

#include "2d/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/SurfaceFrame.h"
#include "wallpaper/FrameInputs.h"
#include "wallpaper/ShaderDiagnostics.h"
#include "wallpaper/WallpaperPlan.h"

class PassRunner;

class PassNode : public cocos2d::Node {
public:
    // Builds every pass of plan and takes its images to the GPU (plan's pixels are dropped then).
    // An autoreleased node, or null with the first error of the pass that does not build, in its
    // file's own lines. Needs a GL context of the share group it is drawn in.
    static PassNode* create(WallpaperPlan& plan, Diagnostic& problem);

    ~PassNode() override;

    void onEnter() override;
    void onExit() override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;
    void update(float delta) override;

    // Live nodes in the process, for leak checks.
    static int liveCount();

private:
    PassNode();
    static void drawPasses(void* node);
    void fillInputs(const cocos2d::SurfaceFrame& surface, const cocos2d::Mat4& transform);

    std::unique_ptr<PassRunner> _runner;
    FrameInputs _inputs;
    cocos2d::CustomCommand _command;
    double _clockSeconds = 0.0;
    double _loopPeriod = 0.0;
    float _delta = 0.0f;
    int _framesDrawn = 0;
    std::time_t _selectedAt = 0;
    uint32_t _presses = 0;
    bool _pressesKnown = false;
    int _targetWidth = 0;  // the size the runner's targets were last made for
    int _targetHeight = 0;
};
