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

static int32_t s_selectedIndex = -1;

const char* wallpaperShaderPath(int32_t index)
{
    return index >= 0 && index < kWallpaperCount ? kWallpaperShaders[index] : nullptr;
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
