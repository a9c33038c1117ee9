#include "wallpaper/WallpaperCatalogue.h"

#include "2d/Scene.h"
#include "base/Director.h"
#include "wallpaper/ShaderNode.h"

// Indexed by wallpaper index; the tray menu lists them in its own order.
static const char* const kWallpaperShaders[kWallpaperCount] = {
    "Shaders/Clouds_2D.fsh",
    "Shaders/Clouds_3D.fsh",
    "Shaders/Clouds_Max.fsh",
    "Shaders/Clouds_Prtean.fsh",
    "Shaders/Solid_Bubbles.fsh",
    "Shaders/Colourful_Bubbles.fsh",
    "Shaders/Julia_Traps.fsh",
    "Shaders/Julia_Distance.fsh",
    "Shaders/Mandelbrot.fsh",
};

const char* wallpaperShaderPath(int32_t index)
{
    return index >= 0 && index < kWallpaperCount ? kWallpaperShaders[index] : nullptr;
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
    if (cocos2d::Scene* scene = createWallpaperScene(index))
        cocos2d::Director::getInstance()->replaceScene(scene);
}
