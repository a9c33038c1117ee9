#include "shadertool/Render.h"

#include "shadertool/OffscreenView.h"
#include "wallpaper/Stage.h"

namespace shadertool {

std::vector<unsigned char> renderFrame(Stage& stage, OffscreenView& view, ShaderNode* node, double seconds,
                                       const cocos2d::Vec2* click)
{
    stage.show(node);
    stage.frame();  // the node enters the stage and takes the pointer from here on
    Stage::advance(node, seconds);
    if (click)
        stage.click(*click);
    std::vector<unsigned char> pixels;
    stage.setAfterDraw([&] { pixels = view.readPixels(); });
    stage.frame();
    stage.setAfterDraw(nullptr);
    return pixels;
}

} // namespace shadertool
