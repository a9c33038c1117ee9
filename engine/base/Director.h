#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Ref.h"
#include "base/SurfaceList.h"
#include "math/Mat4.h"
#include "math/Size.h"
#include "renderer/SurfaceFrame.h"

namespace cocos2d {

class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;

// Drives frames: one frame computes the delta time, polls the view's events, ticks the Scheduler,
// switches to a pending next scene, visits and draws the running scene, presents, and drains the
// autorelease pool. There is one Director for the life of the engine: once ended, it is gone.
class Director : public Ref {
public:
    static Director* getInstance();
    // Whether the Director exists now, without making one (as getInstance() would after end()).
    static bool hasInstance() { return s_sharedDirector != nullptr; }

    GLView* getOpenGLView() const { return _openGLView; }
    // Retains view; takes its design size as window size, sets up the projection and enables events.
    void setOpenGLView(GLView* view);

    // This engine draws no statistics; the flag is kept for the program that switches it off.
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }

    // Keeps interval and, while animating, restarts the frame clock and passes it to the application.
    void setAnimationInterval(float interval);
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return _animating; }

    // One run-loop iteration: a frame while animating, only the view's events while stopped (so
    // that a restore is heard); after end(), the Director's own end.
    void mainLoop();
    void drawScene();
    // Ends the Director at the next mainLoop(): it releases its scenes, its view and itself.
    void end() { _purgeDirectorInNextLoop = true; }
    // True from that end until a new Director is asked for explicitly with getInstance().
    static bool hasEnded() { return s_ended; }

    // Each frame is drawn into every surface of the list that is not paused, each with its own
    // view, design size, projection and pointer (SurfaceList says how); while all are paused
    // nothing is drawn or presented and the Scheduler ticks with a zero delta (clocks stand
    // still, delays wait, work due at once runs), and the first frame after gets a zero delta, as
    // after startAnimation(). Without a list (null, the default) the Director draws a list of one:
    // its own view with its running scene. Not owned.
    void setSurfaceList(SurfaceList* surfaces) { _surfaces = surfaces; }
    SurfaceList* getSurfaceList() const { return _surfaces; }

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }
    Scene* getNextScene() const { return _nextScene; }
    size_t getSceneStackSize() const { return _scenesStack.size(); }

    // Window size in points: the design size of the view being drawn (a surface's during its
    // draw, the Director's own otherwise) as its resolution policy adjusted it.
    const Size& getWinSize() const { return _winSizeInPoints; }
    // Called by the view after its design resolution changed.
    void updateWinSizeFromView();
    void setProjection();
    void setViewport();
    const Mat4& getProjectionMatrix() const { return _projection; }

    float getDeltaTime() const { return _deltaTime; }
    unsigned int getTotalFrames() const { return _totalFrames; }

    Renderer* getRenderer() const { return _renderer; }
    Scheduler* getScheduler() const { return _scheduler; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // Called after the frame's commands are drawn and before the picture is presented: the moment
    // to read the back buffer (tools and tests do).
    void setAfterDrawCallback(std::function<void()> callback) { _afterDraw = std::move(callback); }

    // Test hook: the clock that frame deltas are measured with.
    using Clock = std::chrono::steady_clock;
    void setNextDeltaTimeZero(bool zero) { _nextDeltaTimeZero = zero; }

    ~Director() override;

private:
    // The list the Director draws when the program gives it none.
    class OwnView final : public SurfaceList {
    public:
        explicit OwnView(const Director& director) : _director(director) {}
        std::size_t surfaceCount() const override { return 1; }
        GLView* surfaceView(std::size_t) const override { return _director._openGLView; }
        uint32_t surfaceId(std::size_t) const override { return 0; }
        bool isSurfacePaused(std::size_t) const override { return false; }
        Scene* surfaceScene(std::size_t) const override { return _director._runningScene; }

    private:
        const Director& _director;
    };

    Director();
    void calculateDeltaTime();
    void setNextScene();
    void purgeDirector();
    void drawSurface(SurfaceList& surfaces, std::size_t index);
    // Measures sizes, projection and viewport against view (null: the Director's own), and hands
    // the surface's frame to the renderer; drawnPixels, when not empty, is the size of the
    // canvas's target the frame is drawn into instead of the view.
    void useView(GLView* view, uint32_t surfaceId, const Size& drawnPixels);

    static Director* s_sharedDirector;
    static bool s_ended;

    GLView* _openGLView = nullptr;
    GLView* _drawingView = nullptr;
    SurfaceList* _surfaces = nullptr;
    OwnView _ownView{*this};
    SurfaceFrame _frame;
    Renderer* _renderer = nullptr;
    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    std::function<void()> _afterDraw;

    Scene* _runningScene = nullptr;  // retained
    Scene* _nextScene = nullptr;     // not retained: the scene stack holds it
    std::vector<Scene*> _scenesStack;  // retained
    bool _sendCleanupToScene = false;

    Size _winSizeInPoints;
    Mat4 _projection;

    float _animationInterval = 0.0f;  // unpaced until the program sets it (the stage's 1/60 s)
    float _deltaTime = 0.0f;
    unsigned int _totalFrames = 0;
    Clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero = true;
    bool _animating = true;
    bool _displayStats = false;
    bool _purgeDirectorInNextLoop = false;
};

} // namespace cocos2d
