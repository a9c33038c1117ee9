/*
 * Keeps a wallpaper's clock and has a PassRunner draw its passes. update() adds up the time;
 * draw() fits the targets to the surface, fills _inputs and queues the command; drawPasses() runs
 * when the renderer executes that command and reads _inputs as draw() left them. Nodes come from
 * create(), because draw() relies on a runner that has been built.
 */
#include "wallpaper/PassNode.h"

#include <cmath>
#include <new>

#include "renderer/Renderer.h"
#include "renderer/backend/Program.h"
#include "wallpaper/LoopPeriod.h"
#include "wallpaper/PassRunner.h"
#include "wallpaper/ShaderBuildLogs.h"

using namespace cocos2d;

namespace {

int s_liveNodes = 0;

// The runner reports only the index of the failed pass, so that pass is built again to get the
// wrapped text its diagnosis needs. An index of -1 means that no single pass was at fault.
Diagnostic buildError(const WallpaperPlan& plan, int failedPass)
{
    Diagnostic first;
    first.file = plan.path;
    if (failedPass < 0 || static_cast<std::size_t>(failedPass) >= plan.passes.size()) {
        first.message = "needs OpenGL 3.3 (textures and float render targets), which this driver does not give";
        return first;
    }
    const PlannedPass& pass = plan.passes[static_cast<std::size_t>(failedPass)];
    WrappedShader wrapped;
    backend::Program* program = PassRunner::buildPassProgram(pass.text, wrapOptionsFor(plan, pass), wrapped);
    safeRelease(program);
    first.file = pass.path;
    first.message = "does not build";
    for (const Diagnostic& d : diagnosePassBuild(pass.path, pass.text, wrapped, plan.commonPath, false)) {
        if (d.severity == Severity::Error)
            return d;
    }
    return first;
}

} // namespace

int PassNode::liveCount()
{
    return s_liveNodes;
}

PassNode::PassNode()
{
    ++s_liveNodes;
    // The callback gets a bare pointer, so the node must still be alive when the queued command is
    // executed.
    _command.setDrawCallback(&PassNode::drawPasses, this);
    _selectedAt = std::time(nullptr);
}

PassNode::~PassNode()
{
    --s_liveNodes;
}

PassNode* PassNode::create(WallpaperPlan& plan, Diagnostic& problem)
{
    auto* node = new (std::nothrow) PassNode();
    if (!node)
        return nullptr;
    node->_runner.reset(new (std::nothrow) PassRunner());
    if (!node->_runner || !node->_runner->build(plan)) {
        problem = node->_runner ? buildError(plan, node->_runner->failedPass()) : Diagnostic{plan.path, 0, 0,
                                                                                             Severity::Error, "out of memory"};
        delete node;
        return nullptr;
    }
    // On the GPU now.
    plan.images.clear();
    plan.images.shrink_to_fit();
    node->_loopPeriod = findLoopPeriod(plan.imagePass().text).seconds;
    node->autorelease();
    return node;
}

void PassNode::onEnter()
{
    Node::onEnter();
    // The clock advances only between onEnter() and onExit(), so it stands still while the node is
    // off the scene.
    scheduleUpdateWithPriority(0);
}

void PassNode::onExit()
{
    Node::onExit();
    unscheduleUpdate();
}

void PassNode::update(float delta)
{
    _clockSeconds += static_cast<double>(delta);
    _delta = delta;
}

void PassNode::fillInputs(const SurfaceFrame& surface, const Mat4& transform)
{
    FrameInputs& in = _inputs;
    // The remainder is taken in double before the cast: with a period of 18000, a clock of
    // 18000.25 gives 0.25. _clockSeconds itself is never wrapped, so the date below does not jump
    // back when the picture loops.
    in.time = static_cast<float>(_loopPeriod > 0.0 ? std::fmod(_clockSeconds, _loopPeriod) : _clockSeconds);
    in.delta = _delta;
    // A delta of 0, as before the first update(), would divide by zero, so 60 stands in; a delta
    // of 0.02 gives 50.
    in.frameRate = _delta > 0.0f ? 1.0f / _delta : 60.0f;
    in.frame = _framesDrawn;
    in.date = localDate(_selectedAt, _clockSeconds);
    in.pixels = surface.pixelSize;
    in.design = surface.designSize;
    in.mvp = surface.projection * transform;

    PointerInput& pointer = in.pointer;
    pointer.position = surface.pointer;
    pointer.pressedAt = surface.pressedAt;
    pointer.down = surface.pointerDown;
    pointer.everPressed = surface.pointerPressed;
    // A press shows as a change of the surface's counter since the last draw. The first draw only
    // records the counter, so presses made before this node was shown do not count.
    pointer.pressedThisFrame = _pressesKnown && surface.presses != _presses;
    _presses = surface.presses;
    _pressesKnown = true;
}

void PassNode::draw(Renderer* renderer, const Mat4& transform, uint32_t)
{
    const SurfaceFrame& surface = renderer->frame();
    const int width = static_cast<int>(surface.pixelSize.width), height = static_cast<int>(surface.pixelSize.height);
    if (width < 1 || height < 1)
        return;
    // The targets follow the surface: made at the first draw, in the context that draws them (a
    // framebuffer object is not shared between contexts), and again when the size changes.
    if (width != _targetWidth || height != _targetHeight) {
        _targetWidth = width;
        _targetHeight = height;
        // A driver that cannot make targets this size draws nothing until the size changes.
        _runner->resize(width, height);
    }
    fillInputs(surface, transform);
    renderer->addCommand(&_command);
}

void PassNode::drawPasses(void* node)
{
    auto* self = static_cast<PassNode*>(node);
    self->_runner->drawFrame(self->_inputs);
    ++self->_framesDrawn;
}
