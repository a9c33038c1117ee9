#include "2d/Scene.h"

#include <new>

#include "base/Director.h"
#include "renderer/Renderer.h"

namespace cocos2d {

Scene* Scene::create()
{
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init()
{
    // Anchored at its lower-left corner at the origin: the scene's space is the view's design space.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

void Scene::render(Renderer* renderer)
{
    visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
}

void leaveStage(Scene* scene, bool cleanup)
{
    if (!scene)
        return;
    scene->onExitTransitionDidStart();
    scene->onExit();
    if (cleanup)
        scene->cleanup();
    scene->release();
}

} // namespace cocos2d
