#pragma once

#include <cstdint>

#include "math/Size.h"
#include "renderer/FrameCostMeter.h"
#include "renderer/Upscaler.h"
#include "renderer/backend/ColorTarget.h"

namespace cocos2d {

class GLView;

// Where one surface's frames are drawn, and what they cost. At scale 1 straight into its view, as
// ever: no target, no extra pass, no copy. Below 1 into a target of its own of scale x the view's
// size (rounded), which the wallpaper fills whole (the Director hands it the target's size as its
// pixel size: iResolution, gl_FragCoord and the viewport all agree), and which is then upscaled
// onto the view. On a software renderer, where that pass is dear (a bilinear pass over 1920x1080
// costs llvmpipe about three solid colours), a view whose window system scales as it composes
// (GLView::canPresentScaled) is drawn at the lower size itself and scaled by the compositor,
// which copies the picture to the screen in any case.
//
// The Director drives it around each frame of the surface: begin() before the scene is drawn,
// finish() after, presented() after the present. Its GL objects live in the surface's context
// and go with release() there (or with the context).
class SurfaceCanvas {
public:
    SurfaceCanvas() = default;
    SurfaceCanvas(const SurfaceCanvas&) = delete;
    SurfaceCanvas& operator=(const SurfaceCanvas&) = delete;

    // From the next frame on; clamped to (0, 1] (1 for anything else).
    void setScale(float scale);
    float scale() const { return _scale; }
    // Whether a scale below 1 can be drawn: the view presents it scaled, or the driver has
    // framebuffer objects and the last target could be made. When not, frames are drawn at 1
    // whatever the scale.
    bool canScale() const;

    // The size a frame is drawn at on a view of viewPixels at scale: the view's own at 1, else
    // scale x each side rounded, at least one pixel.
    static Size scaledSize(const Size& viewPixels, float scale);

    // The frame's start, its context current and the view's framebuffer bound: binds the target
    // when the frame is scaled (or has the view present it scaled). Returns the size the frame is
    // drawn at. view may be null (engine tests): straight into nothing at the view's size.
    Size begin(GLView* view, const Size& viewPixels);
    // The scene is drawn: when scaled, back to the view's framebuffer and the upscale onto it.
    void finish();
    void presented() { _meter.presented(); }
    // Whether the frame begun last went through the target, or was presented scaled.
    bool scaledFrame() const { return _scaledFrame; }
    bool presentedScaled() const { return _presentedScaled; }

    FrameCostMeter& meter() { return _meter; }
    Upscaler& upscaler() { return _upscaler; }
    const Upscaler& upscaler() const { return _upscaler; }
    void release();

private:
    void forgetLostContext();

    float _scale = 1.0f;
    uint32_t _generation = 0;  // the Device's context generation its GL objects belong to
    bool _targetFailed = false;
    bool _scaledFrame = false;
    bool _presentedScaled = false;
    bool _viewPresentsScaled = false;  // as found at the last begin()
    int _viewFramebuffer = 0;
    int _viewWidth = 0;
    int _viewHeight = 0;
    backend::ColorTarget _target;
    Upscaler _upscaler;
    FrameCostMeter _meter;
};

} // namespace cocos2d
