#pragma once

// Draws a WallpaperPlan on the GPU, frame after frame: every buffer pass into its float target
// (double-buffered, so a pass reads its own last frame and never the picture it writes), then the
// image pass into whatever framebuffer is bound, each with its inputs written from one FrameInputs
// and its channels bound to their textures. Everything it made goes with it: programs, targets,
// textures and samplers, so a switch that drops the runner frees the old wallpaper whole.
//
// The frame path allocates nothing and looks nothing up by name: inputs, samplers, channel
// textures and the order are all fixed by build().

#include <memory>
#include <string>
#include <vector>

#include "wallpaper/FrameInputs.h"
#include "wallpaper/InputBindings.h"
#include "wallpaper/ShaderDialect.h"
#include "wallpaper/WallpaperPlan.h"

namespace cocos2d {
namespace backend {
class Buffer;
class Program;
class ProgramState;
class RenderTarget;
class Texture2D;
class TextureSampler;
}
}

class PassRunner {
public:
    PassRunner();
    ~PassRunner();
    PassRunner(const PassRunner&) = delete;
    PassRunner& operator=(const PassRunner&) = delete;

    // Wraps a pass's text and builds its program (one reference for the caller), as the wallpaper
    // does: should the zeroing of locals keep a text from building that builds without it, the text
    // goes without. The program has no GL object when the text does not build or cannot be wrapped
    // (wrapped.refusal says why).
    static cocos2d::backend::Program* buildPassProgram(const std::string& text, WrapOptions options,
                                                       WrappedShader& wrapped);

    // Every pass's program, the images' textures, the samplers. False when a pass does not build
    // (failedPass() names it) or the driver lacks textures: nothing is kept and nothing is drawn then.
    bool build(const WallpaperPlan& plan);
    int failedPass() const { return _failedPass; }

    // The targets at width x height pixels, every channel 0: before the first frame and whenever
    // the view's size changes. False when the driver cannot make a target that size.
    bool resize(int width, int height);

    // One frame. frame.pixels is the view's size; the image pass goes over the viewport that is set.
    void drawFrame(const FrameInputs& frame);

    std::size_t passCount() const { return _passes.size(); }
    const WrappedShader& wrapped(std::size_t pass) const;
    const InputBindings& inputs(std::size_t pass) const;

private:
    struct Pass;

    void drawPass(Pass& pass, const FrameInputs& frame);
    void bindChannels(const Pass& pass, FrameInputs& frame);
    void unbindChannels(const Pass& pass);
    void drawQuad();
    cocos2d::backend::TextureSampler* samplerFor(cocos2d::backend::TextureFilter filter,
                                                 cocos2d::backend::TextureWrap wrap);
    void freeAll();

    std::vector<std::unique_ptr<Pass>> _passes;  // in drawing order, the image pass last
    std::vector<cocos2d::backend::Texture2D*> _images;
    cocos2d::backend::Texture2D* _black = nullptr;
    std::vector<std::unique_ptr<cocos2d::backend::TextureSampler>> _samplers;
    cocos2d::backend::TextureSampler* _previousSampler = nullptr;
    cocos2d::backend::Buffer* _quad = nullptr;
    // The image pass's own target, when it reads its previous frame, and the program that copies it
    // to the screen, opaque.
    cocos2d::backend::RenderTarget* _imageTarget = nullptr;
    cocos2d::backend::Program* _copyProgram = nullptr;
    cocos2d::backend::ProgramState* _copyState = nullptr;
    int _failedPass = -1;
};
