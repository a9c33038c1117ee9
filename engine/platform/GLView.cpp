/*
 * Fits a design resolution to the window's frame and turns pointer input in frame pixels into
 * touch events in design points. A new frame or design size passes through
 * updateDesignResolutionSize, which renews scale, viewport and pointer before the Director hears
 * of it. The touch handlers convert with that same scale and viewport, and _touchActive keeps
 * their events in the order began, moved, ended.
 */
#include "platform/GLView.h"

#include <cmath>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "renderer/Renderer.h"

namespace cocos2d {

const std::string GLView::EVENT_WINDOW_RESIZED = "glview_window_resized";

GLContextAttrs GLView::s_glContextAttrs = GLView::kDefaultContextAttrs;

void GLView::setGLContextAttrs(GLContextAttrs& attrs)
{
    s_glContextAttrs = attrs;
}

GLView::~GLView() = default;

void GLView::setFrameSize(float width, float height)
{
    _screenSize = Size(width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy)
{
    if (width <= 0.0f || height <= 0.0f)
        return;
    _designResolutionSize = Size(width, height);
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize()
{
    const float fw = _screenSize.width, fh = _screenSize.height;
    float dw = _designResolutionSize.width;
    const float dh = _designResolutionSize.height;
    if (fw <= 0.0f || fh <= 0.0f || dw <= 0.0f || dh <= 0.0f)
        return;

    // Fixed height: one scale for both axes from the heights; the width follows the frame.
    _scaleX = _scaleY = fh / dh;
    // Rounding up makes the viewport at least as wide as the frame. For a 1920 x 1080 frame and
    // design height 640 the scale is 1.6875, the width 1137.8 becomes 1138, and the viewport of
    // 1920.4 pixels starts at about -0.2.
    dw = std::ceil(fw / _scaleX);
    _designResolutionSize = Size(dw, dh);

    const float vpw = dw * _scaleX, vph = dh * _scaleY;
    _viewPortRect = Rect{(fw - vpw) / 2.0f, (fh - vph) / 2.0f, vpw, vph};
    resetPointer();

    Director* director = Director::getInstance();
    if (director->getOpenGLView() == this)
        director->updateWinSizeFromView();
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    Director::getInstance()->getRenderer()->setViewport(
        Rect{x * _scaleX + _viewPortRect.x, y * _scaleY + _viewPortRect.y, w * _scaleX, h * _scaleY});
}

void GLView::handleFrameResize(float width, float height)
{
    if (width <= 0.0f || height <= 0.0f)
        return;
    setFrameSize(width, height);
    updateDesignResolutionSize();
    Director* director = Director::getInstance();
    // Sent after the policy was applied, so listeners already read the new sizes; a view that is
    // not the Director's stays silent.
    if (director->getOpenGLView() == this)
        director->getEventDispatcher()->dispatchCustomEvent(EVENT_WINDOW_RESIZED);
}

// Leaves _touchActive and _presses alone: a drag under way goes on after a resize, and the press
// count is kept.
void GLView::resetPointer()
{
    _pointer = Vec2(_designResolutionSize.width * 0.5f, _designResolutionSize.height * 0.5f);
    _pressedAt = _pointer;
    _pressedSinceReset = false;
}

Vec2 GLView::frameToDesign(float x, float y) const
{
    // Subtracting y from the frame height flips the axis: with a 1080 pixel frame at scale 1.6875,
    // y = 0 at the top becomes 640.
    return Vec2((x - _viewPortRect.x) / _scaleX, (_screenSize.height - y - _viewPortRect.y) / _scaleY);
}

void GLView::dispatchTouch(EventTouch::EventCode code)
{
    Touch* touches[1] = {&_touch};
    _touchEvent.setEventCode(code);
    _touchEvent.setTouches(touches, 1);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&_touchEvent);
}

void GLView::handleTouchBegin(float x, float y)
{
    if (_touchActive)
        return;
    _touchActive = true;
    _pointer = frameToDesign(x, y);
    _pressedAt = _pointer;
    _pressedSinceReset = true;
    ++_presses;
    _touch.setLocation(_pointer);
    dispatchTouch(EventTouch::EventCode::BEGAN);
}

void GLView::handleTouchMove(float x, float y)
{
    if (!_touchActive)
        return;
    _pointer = frameToDesign(x, y);
    _touch.setLocation(_pointer);
    dispatchTouch(EventTouch::EventCode::MOVED);
}

void GLView::handleTouchEnd(float x, float y)
{
    if (!_touchActive)
        return;
    // Cleared before the dispatch, so a listener already sees no active touch. The release
    // position goes to the touch only; _pointer stays at the last press or drag.
    _touchActive = false;
    _touch.setLocation(frameToDesign(x, y));
    dispatchTouch(EventTouch::EventCode::ENDED);
}

} // namespace cocos2d
