#include "wallpaper/WallpaperCatalogue.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/WallpaperSession.h"

const char* wallpaperShaderPath(int32_t index)
{
    for (const Wallpaper& wallpaper : kWallpapers)
        if (wallpaper.index == index)
            return wallpaper.shaderPath;
    return nullptr;
}

cocos2d::Scene* createWallpaperScene(int32_t index)
{
    const char* path = wallpaperShaderPath(index);
    if (!path)
        return nullptr;

    ShaderNode* node = ShaderNode::fromShaderFiles("", path);
    if (!node)
        return nullptr;
    // Without memory for a scene the node is simply dropped with the pool.
    cocos2d::Scene* scene = cocos2d::Scene::create();
    if (!scene)
        return nullptr;
    scene->addChild(node);
    return scene;
}

std::vector<UserWallpaper> listUserWallpapers()
{
    const WallpaperSession* session = WallpaperSession::ofDirector();
    return session ? session->userWallpapers().list() : std::vector<UserWallpaper>();
}

void selectUserWallpaper(const UserWallpaper& wallpaper)
{
    if (WallpaperSession* session = WallpaperSession::ofDirector())
        session->showUserWallpaper(wallpaper);
}

void selectWallpaper(int32_t index)
{
    // The Director holds the process's session as the surfaces it draws.
    if (WallpaperSession* session = WallpaperSession::ofDirector()) {
        session->show(index);
        return;
    }
    // Without a scene the running wallpaper stays.
    if (cocos2d::Scene* scene = createWallpaperScene(index))
        cocos2d::Director::getInstance()->replaceScene(scene);
}
