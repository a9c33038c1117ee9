/*
 * Picks one of three paths for each frame: straight into the view, a smaller view that the window
 * system scales, or an offscreen target that finish() upscales. begin() records the choice in
 * _scaledFrame and _presentedScaled, which finish() reads, so the two are called as a pair with
 * the surface's context current.
 */
#include "renderer/SurfaceCanvas.h"

#include <cmath>

#include "platform/GLView.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"

namespace cocos2d {

void SurfaceCanvas::setScale(float scale)
{
    // The negated test also catches NaN, which fails every comparison: 0, -2 and NaN give 1, while
    // 0.5 stays.
    _scale = scale > 1.0f || !(scale > 0.0f) ? 1.0f : scale;
}

bool SurfaceCanvas::canScale() const
{
    return _viewPresentsScaled || (gl::texturesLoaded() && !_targetFailed);
}

Size SurfaceCanvas::scaledSize(const Size& viewPixels, float scale)
{
    if (scale >= 1.0f)
        return viewPixels;
    // 1920x1080 at 0.5 gives 960x540; a side of 3 at 0.1 rounds to 0 and is raised to 1.
    return Size(std::fmax(1.0f, std::round(viewPixels.width * scale)),
                std::fmax(1.0f, std::round(viewPixels.height * scale)));
}

void SurfaceCanvas::forgetLostContext()
{
    const uint32_t generation = backend::Device::getInstance()->contextGeneration();
    if (generation == _generation)
        return;
    _generation = generation;
    _target.forget();
    _meter.forget();
    // Its program and triangle know their own context, and let it go without a GL call.
    _upscaler.release();
    // A new context may manage what the last one could not, so the target gets another try.
    _targetFailed = false;
}

Size SurfaceCanvas::begin(GLView* view, const Size& viewPixels)
{
    _scaledFrame = false;
    forgetLostContext();
    _viewPresentsScaled = view && view->canPresentScaled() && gl::isSoftwareRenderer();
    if (_viewPresentsScaled) {
        const Size drawn = scaledSize(viewPixels, _scale);
        // Told every frame, 1 included: the view changes nothing when the size is the same.
        view->presentScaled(drawn);
        _presentedScaled = _scaledFrame = drawn != viewPixels;
        if (_target.isValid())
            _target.release();
        _meter.begin(_scale);
        return drawn;
    }
    _presentedScaled = false;
    if (_scale < 1.0f && gl::isLoaded() && canScale()) {
        const Size drawn = scaledSize(viewPixels, _scale);
        GLint bound = 0;
        // Saved for finish() to bind again, as the view's framebuffer is not assumed to be 0.
        gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (_target.resize(static_cast<int>(drawn.width), static_cast<int>(drawn.height))) {
            _viewFramebuffer = bound;
            _viewWidth = static_cast<int>(viewPixels.width);
            _viewHeight = static_cast<int>(viewPixels.height);
            gl::BindFramebuffer(GL_FRAMEBUFFER, _target.framebuffer());
            _scaledFrame = true;
            _meter.begin(_scale);
            return drawn;
        }
        // Keeps later frames from trying again until the context changes or release() runs; this
        // frame falls through to full size.
        _targetFailed = true;
    } else if (_target.isValid()) {
        // Back at 1: the target's memory is not kept for a scale that may not come again.
        _target.release();
    }
    _meter.begin(1.0f);
    return viewPixels;
}

void SurfaceCanvas::finish()
{
    if (_scaledFrame && !_presentedScaled) {
        _meter.sceneDrawn();
        gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_viewFramebuffer));
        _upscaler.draw(_target.texture(), _target.width(), _target.height(), _viewWidth, _viewHeight);
    }
    _meter.drawn();
}

void SurfaceCanvas::release()
{
    // Has to come first: after a lost context it zeroes the old names, so the releases below
    // cannot delete the new context's objects.
    forgetLostContext();
    if (gl::isLoaded()) {
        _target.release();
        _meter.release();
    }
    _upscaler.release();
    _targetFailed = false;
}

} // namespace cocos2d
