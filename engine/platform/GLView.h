#pragma once

#include <cstdint>
#include <string>

#include "base/Ref.h"
#include "base/Touch.h"
#include "base/Event.h"
#include "math/Size.h"
#include "math/Vec2.h"

namespace cocos2d {

// How the design resolution is fitted to the frame. The wallpaper's policy is the only one this
// engine has; it keeps the engine's number 3.
enum class ResolutionPolicy {
    FIXED_HEIGHT = 3,  // design height kept, design width follows the frame's aspect ratio
};

// Framebuffer attributes for the view's window: red, green, blue, alpha, depth, stencil bits and
// the multisampling count.
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
    int multisamplingCount;
};

// The view: a drawing surface with a frame size in pixels and a design resolution in points.
// Portable: the window system lives in the subclass.
class GLView : public Ref {
public:
    static const std::string EVENT_WINDOW_RESIZED;  // "glview_window_resized"

    // 8-bit RGBA, 24-bit depth, 8-bit stencil, no multisampling: what the wallpaper asks for, and
    // what a view gets when nobody sets another.
    static constexpr GLContextAttrs kDefaultContextAttrs{8, 8, 8, 8, 24, 8, 0};

    // Read when a view creates its window.
    static void setGLContextAttrs(GLContextAttrs& attrs);

    ~GLView() override;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollEvents() {}
    // Makes this view the target of GL drawing. A process with one view never needs to.
    virtual void makeCurrent() {}
    // Whether the window system can show a picture smaller than the frame over the whole frame,
    // scaled up as it composes the desktop (Wayland's viewporter). A frame drawn at a lower
    // scale then goes straight into the view, with no target and no upscale pass of our own.
    virtual bool canPresentScaled() const { return false; }
    // The size of the picture the frame drawn next holds (the frame size: shown as it is); called
    // before the frame is drawn, its context current.
    virtual void presentScaled(const Size& picture) { (void)picture; }

    const Size& getFrameSize() const { return _screenSize; }
    virtual void setFrameSize(float width, float height);

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // Viewport in design points, turned into pixels with the policy's scale and offset.
    void setViewPortInPoints(float x, float y, float w, float h);
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    // A new frame size from the window system: applies the policy again and tells the scene.
    // Zero sizes (a minimised window) change nothing.
    void handleFrameResize(float width, float height);

    // Pointer input in frame pixels, origin at the top-left, as window systems report it.
    void handleTouchBegin(float x, float y);
    void handleTouchMove(float x, float y);
    void handleTouchEnd(float x, float y);
    bool isTouchActive() const { return _touchActive; }
    // Frame pixels (top-left origin) to design points (lower-left origin).
    Vec2 frameToDesign(float x, float y) const;

    // Where the pointer last pressed or dragged in this view, in design points: what the
    // wallpaper drawn here sees as iMouse. The centre of the design size until then, and again
    // after every resize and whenever resetPointer() says a new wallpaper came.
    const Vec2& getPointer() const { return _pointer; }
    void resetPointer();
    // The rest of the left button's state, for wallpapers that read presses and drags as such:
    // where it last went down, whether it is down, whether it went down since the last reset, and
    // how many times it went down in this view's life (a new press shows as a new count).
    const Vec2& getPressedAt() const { return _pressedAt; }
    bool isPointerPressedSinceReset() const { return _pressedSinceReset; }
    uint32_t getPressCount() const { return _presses; }

protected:
    GLView() = default;
    void updateDesignResolutionSize();

    static GLContextAttrs s_glContextAttrs;

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;

private:
    void dispatchTouch(EventTouch::EventCode code);

    Touch _touch;  // the mouse: one pointer, one touch object for the life of the view
    EventTouch _touchEvent;
    bool _touchActive = false;
    Vec2 _pointer;
    Vec2 _pressedAt;
    bool _pressedSinceReset = false;
    uint32_t _presses = 0;
};

} // namespace cocos2d
