#include "base/Director.h"

#include <algorithm>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "base/SurfaceList.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "renderer/SurfaceCanvas.h"

namespace cocos2d {

Director* Director::s_sharedDirector = nullptr;
bool Director::s_ended = false;

Director* Director::getInstance()
{
    if (!s_sharedDirector)
        s_sharedDirector = new Director();
    return s_sharedDirector;
}

Director::Director()
{
    s_ended = false;
    _scheduler = new Scheduler();
    _eventDispatcher = new EventDispatcher();
    _renderer = new Renderer();
    _scenesStack.reserve(4);
    _lastUpdate = Clock::now();
}

Director::~Director()
{
    safeRelease(_runningScene);
    for (Scene* scene : _scenesStack)
        scene->release();
    _scenesStack.clear();
    delete _renderer;
    safeRelease(_eventDispatcher);
    safeRelease(_scheduler);
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

void Director::setOpenGLView(GLView* view)
{
    if (view == _openGLView)
        return;
    if (view)
        view->retain();
    safeRelease(_openGLView);
    _openGLView = view;
    if (!_openGLView)
        return;
    if (_openGLView->isOpenGLReady())
        _renderer->init();
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    setProjection();
    _eventDispatcher->setEnabled(true);
}

void Director::updateWinSizeFromView()
{
    if (!_openGLView)
        return;
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    setProjection();
}

void Director::setProjection()
{
    _projection = Mat4::orthographic(0.0f, _winSizeInPoints.width, 0.0f, _winSizeInPoints.height, -1024.0f, 1024.0f);
    setViewport();
}

void Director::setViewport()
{
    if (GLView* view = _drawingView ? _drawingView : _openGLView)
        view->setViewPortInPoints(0.0f, 0.0f, _winSizeInPoints.width, _winSizeInPoints.height);
}

void Director::setAnimationInterval(float interval)
{
    _animationInterval = interval;
    if (_animating) {
        stopAnimation();
        startAnimation();
    }
}

void Director::stopAnimation()
{
    _animating = false;
}

void Director::startAnimation()
{
    // The time spent stopped is not a frame: the next delta is 0.
    _nextDeltaTimeZero = true;
    _lastUpdate = Clock::now();
    _animating = true;
    if (Application* app = Application::getInstance())
        app->setAnimationInterval(_animationInterval);
}

void Director::calculateDeltaTime(Clock::time_point shownAt)
{
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
        _lastUpdate = shownAt;
    } else {
        _deltaTime = std::max(0.0f, std::chrono::duration<float>(shownAt - _lastUpdate).count());
        _lastUpdate = std::max(_lastUpdate, shownAt);
    }
}

void Director::mainLoop()
{
    mainLoop(Clock::now());
}

void Director::mainLoop(Clock::time_point shownAt)
{
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (_animating) {
        drawScene(shownAt);
        AutoreleasePool::getInstance()->clear();
    } else if (_openGLView) {
        // The frame's own poll is skipped with the frame; the restore must still get through.
        _openGLView->pollEvents();
    }
}

void Director::drawScene()
{
    drawScene(Clock::now());
}

void Director::drawScene(Clock::time_point shownAt)
{
    calculateDeltaTime(shownAt);

    if (_openGLView)
        _openGLView->pollEvents();

    SurfaceList& surfaces = _surfaces ? *_surfaces : _ownView;
    const std::size_t count = surfaces.surfaceCount();
    bool anyShown = false;
    for (std::size_t i = 0; i < count && !anyShown; ++i)
        anyShown = !surfaces.isSurfacePaused(i);
    if (!anyShown) {
        // Nobody sees any surface: the last frames stay on screen and the clocks stand still. The
        // Scheduler still ticks, with no time passing, so that the program's work between polls
        // (a view made again for a new shell, the monitors laid out anew) never waits for a
        // surface to show; a delay counts drawn time only.
        _nextDeltaTimeZero = true;
        _scheduler->update(0.0f);
        return;
    }

    _scheduler->update(_deltaTime);

    if (_nextScene)
        setNextScene();
    surfaces.switchScenes();

    for (std::size_t i = 0; i < surfaces.surfaceCount(); ++i) {
        if (!surfaces.isSurfacePaused(i))
            drawSurface(surfaces, i);
    }
    // Between frames the Director's own view is the one that nodes made now and resizes are
    // measured against.
    useView(nullptr, 0, Size());
    if (_openGLView && _surfaces)
        _openGLView->makeCurrent();
    ++_totalFrames;
}

void Director::drawSurface(SurfaceList& surfaces, std::size_t index)
{
    GLView* view = surfaces.surfaceView(index);
    if (view)
        view->makeCurrent();
    // A canvas at scale 1 draws straight into the view; below 1 the scene fills a target of the
    // canvas's own, whose size the frame hands down as the surface's pixel size.
    SurfaceCanvas* canvas = surfaces.surfaceCanvas(index);
    const Size viewPixels = view ? view->getFrameSize() : Size();
    const Size drawn = canvas ? canvas->begin(view, viewPixels) : viewPixels;
    useView(view, surfaces.surfaceId(index), drawn);
    if (Scene* scene = surfaces.surfaceScene(index))
        scene->render(_renderer);
    else
        _renderer->render();
    if (canvas)
        canvas->finish();
    if (_afterDraw)
        _afterDraw();
    if (surfaces.keepsFrame(index)) {
        _renderer->flush();
        if (canvas)
            canvas->kept();
    } else {
        if (view)
            view->swapBuffers();
        if (canvas)
            canvas->presented();
    }
    surfaces.surfacePresented(index);
}

void Director::useView(GLView* view, uint32_t surfaceId, const Size& drawnPixels)
{
    _drawingView = view;
    GLView* measured = view ? view : _openGLView;
    _winSizeInPoints = measured ? measured->getDesignResolutionSize() : Size();
    setProjection();

    _frame.surfaceId = surfaceId;
    _frame.view = measured;
    const Size viewPixels = measured ? measured->getFrameSize() : Size();
    _frame.pixelSize = drawnPixels.width > 0.0f ? drawnPixels : viewPixels;
    if (_frame.pixelSize != viewPixels && viewPixels.width > 0.0f && viewPixels.height > 0.0f) {
        // The view's viewport, in the target's pixels: the same picture, drawn smaller.
        const Rect& rect = measured->getViewPortRect();
        const float sx = _frame.pixelSize.width / viewPixels.width;
        const float sy = _frame.pixelSize.height / viewPixels.height;
        _renderer->setViewport(Rect{rect.x * sx, rect.y * sy, rect.width * sx, rect.height * sy});
    }
    _frame.designSize = _winSizeInPoints;
    _frame.centre = Vec2(_winSizeInPoints.width * 0.5f, _winSizeInPoints.height * 0.5f);
    _frame.pointer = measured ? measured->getPointer() : _frame.centre;
    _frame.pressedAt = measured ? measured->getPressedAt() : _frame.centre;
    _frame.pointerDown = measured && measured->isTouchActive();
    _frame.pointerPressed = measured && measured->isPointerPressedSinceReset();
    _frame.presses = measured ? measured->getPressCount() : 0;
    _frame.projection = _projection;
    _renderer->setFrame(_frame);
}

void Director::runWithScene(Scene* scene)
{
    if (!scene || _runningScene)
        return;
    scene->retain();
    _scenesStack.push_back(scene);
    _sendCleanupToScene = false;
    _nextScene = scene;
    startAnimation();
}

void Director::replaceScene(Scene* scene)
{
    if (!scene)
        return;
    if (!_runningScene && _scenesStack.empty()) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene)
        return;

    if (_nextScene) {
        // A scene chosen earlier that was never shown: drop it.
        if (_nextScene->isRunning())
            _nextScene->onExit();
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    // Retain before releasing, so that replacing a scene with itself cannot destroy it.
    scene->retain();
    _scenesStack.back()->release();
    _scenesStack.back() = scene;
    _nextScene = scene;
}

void Director::setNextScene()
{
    leaveStage(_runningScene, _sendCleanupToScene);
    _runningScene = _nextScene;
    _nextScene = nullptr;
    _runningScene->retain();
    // A new wallpaper starts with the pointer at the centre, as a new node's iMouse does.
    if (_openGLView)
        _openGLView->resetPointer();
    _runningScene->onEnter();
    _runningScene->onEnterTransitionDidFinish();
}

void Director::purgeDirector()
{
    leaveStage(_runningScene, true);
    _runningScene = nullptr;
    _nextScene = nullptr;
    for (Scene* scene : _scenesStack)
        scene->release();
    _scenesStack.clear();

    stopAnimation();
    AutoreleasePool::getInstance()->clear();

    if (_openGLView) {
        _openGLView->end();
        safeRelease(_openGLView);
    }
    // Anything that still asks for the Director (a node made now, say) would get a new one with
    // no view and draw nowhere; Node's constructor asserts on that in debug builds.
    s_ended = true;
    release();
}

} // namespace cocos2d
