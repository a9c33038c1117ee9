#pragma once

#include <functional>
#include <memory>

#include "math/Vec2.h"
#include "wallpaper/WallpaperSession.h"

class ShaderNode;

namespace cocos2d {
class Director;
class GLView;
class Scene;
}

// The wallpaper's stage: the one place that says how the Director is set up around a view, for
// the program and for everything that draws a wallpaper as the program does (the shader tool,
// the tests and the benchmarks).
//
// A Stage object also drives frames by hand, for the tool and the tests: a session of one monitor,
// its view, which is the Director's own (so show() is the Director's scene switch), one
// ShaderNode per scene, frames through Director::mainLoop, and a clock of its own (every frame is
// drawn with a zero frame delta; time moves only by advance()). More monitors join through
// session().
class Stage {
public:
    static constexpr float kDesignWidth = 480.0f;
    static constexpr float kDesignHeight = 320.0f;
    static constexpr float kAnimationInterval = 1.0f / 60.0f;

    // The stage rule, in the program's order: the 480 x 320 fixed-height design resolution on
    // view, the view handed to the Director, no statistics, at most 60 frames a second.
    static void setUp(cocos2d::GLView* view);
    // The design resolution alone, for every view a wallpaper is drawn on (each monitor's too).
    static void applyDesignResolution(cocos2d::GLView* view);

    // Sets up the stage around view, the session's first monitor.
    explicit Stage(cocos2d::GLView* view);
    // Lets the session's monitors go, then ends the Director, which releases the scenes and the view.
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
    WallpaperSession& session() { return *_session; }
    MonitorId monitor() const { return _monitor; }

private:
    cocos2d::GLView* _view;
    cocos2d::Director* _director;
    std::unique_ptr<WallpaperSession> _session;
    MonitorId _monitor = 0;
};
