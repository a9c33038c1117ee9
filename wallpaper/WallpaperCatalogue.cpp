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

void selectWallpaper(int32_t index)
{
    const char* path = wallpaperShaderPath(index);
    if (!path)
        return;

    ShaderNode* node = ShaderNode::fromShaderFiles("", path);
    if (!node)
        return;
    // Without memory for a scene the node is simply dropped with the pool; the running wallpaper stays.
    cocos2d::Scene* scene = cocos2d::Scene::create();
    if (!scene)
        return;
    scene->addChild(node);
    cocos2d::Director::getInstance()->replaceScene(scene);
    s_selectedIndex = index;
}

int32_t selectedWallpaperIndex()
{
    return s_selectedIndex;
}
