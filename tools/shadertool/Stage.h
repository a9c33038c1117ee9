#pragma once

#include <functional>
#include <vector>

#include "math/Vec2.h"

class ShaderNode;

namespace cocos2d {
class Director;
class GLView;
class Scene;
}

namespace shadertool {

// The wallpaper's own set-up around a view: the 480 x 320 fixed-height design resolution on the
// Director, one ShaderNode per scene, frames through Director::mainLoop. The clock is the
// stage's: every frame is drawn with a zero frame delta, and time moves only by advance().
class Stage {
public:
    static constexpr float kDesignWidth = 480.0f;
    static constexpr float kDesignHeight = 320.0f;

    explicit Stage(cocos2d::GLView* view);
    // Ends the Director, which releases the scenes and the view.
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Puts node in a fresh scene in place of the running one; it runs from the next frame.
    void show(ShaderNode* node);
    void showScene(cocos2d::Scene* scene);
    // One Director frame: events, scheduler, scene switch, draw, then `afterDraw`, then present.
    void frame();
    // Adds seconds to the node's clock as the scheduler's update would.
    static void advance(ShaderNode* node, double seconds);
    // A left-button press and release at a point in design units (origin lower-left), through
    // the view's mouse handling as a click on the wallpaper would go.
    void click(const cocos2d::Vec2& designPoint);

    // Called inside each frame after drawing and before presenting: the time to read pixels.
    void setAfterDraw(std::function<void()> callback);

    cocos2d::GLView* view() const { return _view; }
    cocos2d::Director* director() const { return _director; }

private:
    cocos2d::GLView* _view;
    cocos2d::Director* _director;
};

} // namespace shadertool
