/*
 * Runs the Director by hand around one view. The constructor prepares view and Director before the
 * session adds the view as a monitor and attaches. After that show, advance and click change the
 * scene, a node's clock or the pointer, and frame draws the result.
 */
#include "wallpaper/Stage.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "wallpaper/ShaderNode.h"

void Stage::setUp(cocos2d::GLView* view)
{
    cocos2d::Director* director = cocos2d::Director::getInstance();
    // Comes before setOpenGLView because the Director takes its window size from the view's design
    // size there.
    applyDesignResolution(view);
    director->setOpenGLView(view);
    director->setDisplayStats(false);
    director->setAnimationInterval(kAnimationInterval);
}

void Stage::applyDesignResolution(cocos2d::GLView* view)
{
    // The height stays 320 and the width follows the frame's shape: 1920 x 1080 gives about 569 x
    // 320.
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, cocos2d::ResolutionPolicy::FIXED_HEIGHT);
}

Stage::Stage(cocos2d::GLView* view)
    : _view(view), _director(cocos2d::Director::getInstance()), _session(std::make_unique<WallpaperSession>())
{
    setUp(view);
    _monitor = _session->addMonitor(view, "stage");
    _session->attach();
}

Stage::~Stage()
{
    _session.reset();
    _director->setAfterDrawCallback(nullptr);
    // end() only asks for the shutdown; the mainLoop() call after it carries it out.
    _director->end();
    _director->mainLoop();
}

void Stage::show(ShaderNode* node)
{
    cocos2d::Scene* scene = cocos2d::Scene::create();
    scene->addChild(node);
    showScene(scene);
}

void Stage::showScene(cocos2d::Scene* scene)
{
    _director->replaceScene(scene);
}

void Stage::frame()
{
    // The Director drops this flag once used, so every frame sets it again.
    _director->setNextDeltaTimeZero(true);
    _director->mainLoop();
}

void Stage::advance(ShaderNode* node, double seconds)
{
    // update() takes a float step; big jumps go in float-sized pieces so the double clock stays exact.
    while (seconds > 0.0) {
        const float step = static_cast<float>(seconds);
        node->update(step);
        seconds -= static_cast<double>(step);
        // A remainder too small for a float becomes 0 and would keep the loop running forever.
        if (step == 0.0f)
            break;
    }
}

void Stage::click(const cocos2d::Vec2& point)
{
    // The inverse of GLView::frameToDesign: frame pixels, origin top-left.
    const cocos2d::Rect& viewport = _view->getViewPortRect();
    const float x = point.x * _view->getScaleX() + viewport.x;
    // Flips y: with frame height 640, scale 2 and viewport.y 0, a point at y = 20 lands at 600.
    const float y = _view->getFrameSize().height - viewport.y - point.y * _view->getScaleY();
    _view->handleTouchBegin(x, y);
    _view->handleTouchEnd(x, y);
}

void Stage::setAfterDraw(std::function<void()> callback)
{
    _director->setAfterDrawCallback(std::move(callback));
}
