#include "wallpaper/WallpaperCatalogue.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "wallpaper/ShaderNode.h"

static int32_t s_selectedIndex = -1;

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

void selectWallpaper(int32_t index)
{
    // Without a scene the running wallpaper stays.
    cocos2d::Scene* scene = createWallpaperScene(index);
    if (!scene)
        return;
    cocos2d::Director::getInstance()->replaceScene(scene);
    s_selectedIndex = index;
}

int32_t selectedWallpaperIndex()
{
    return s_selectedIndex;
}
