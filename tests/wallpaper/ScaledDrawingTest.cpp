#include "WallpaperView.h"
#include "renderer/FrameCostMeter.h"
#include "renderer/SurfaceCanvas.h"
#include "wallpaper/ShaderNode.h"

using namespace cocos2d;

namespace {

// Red and green run over the picture by its pixels (gl_FragCoord against iResolution), blue by
// its design points: a picture drawn whole shows every ramp from 0 to 1 corner to corner.
const char* const kRamp =
    "uniform vec2 iResolution;\nuniform vec2 center;\nvarying vec4 v_position;\n"
    "void main()\n{\n"
    "    gl_FragColor = vec4(gl_FragCoord.xy / iResolution, v_position.x / (2.0 * center.x), 1.0);\n"
    "}\n";

class ScaledDrawing : public WallpaperViewTest {
protected:
    void showRamp()
    {
        stage->show(ShaderNode::fromShaderFiles("", writeShader("Ramp.fsh", kRamp)));
    }
    SurfaceCanvas& canvas() { return *stage->session().canvasOf(stage->monitor()); }
    void setScale(float scale) { stage->session().fixScale(stage->monitor(), scale); }
};

struct ScaleCase {
    float scale;
    const char* filter;  // "auto": the renderer's own choice
};

class WholePicture : public ScaledDrawing, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(WholePicture, EveryCornerOfTheRampsIsOnTheViewAtItsScale)
{
    const ScaleCase c = GetParam();
    showRamp();
    setScale(c.scale);
    if (std::string(c.filter) == "catmull-rom")
        canvas().upscaler().setFilter(UpscaleFilter::CatmullRom);
    else if (std::string(c.filter) == "bilinear")
        canvas().upscaler().setFilter(UpscaleFilter::Bilinear);
    frame();
    frame();
    ASSERT_TRUE(canvas().scaledFrame()) << "llvmpipe has framebuffer objects";
    ASSERT_EQ(captured[0], 960);
    ASSERT_EQ(captured[1], 640);

    struct Corner {
        int x, y;
        int red, green, blue;
    };
    const Corner corners[] = {
        {0, 0, 0, 0, 0},
        {959, 0, 255, 0, 255},
        {0, 639, 0, 255, 0},
        {959, 639, 255, 255, 255},
        {480, 320, 128, 128, 128},
    };
    // A picture drawn at the target's size but told the view's would stop at its middle (128).
    for (const Corner& corner : corners) {
        const auto p = pixel(corner.x, corner.y);
        EXPECT_NEAR(p[0], corner.red, 6) << corner.x << "," << corner.y;
        EXPECT_NEAR(p[1], corner.green, 6) << corner.x << "," << corner.y;
        EXPECT_NEAR(p[2], corner.blue, 6) << corner.x << "," << corner.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, WholePicture,
                         ::testing::Values(ScaleCase{0.5f, "auto"}, ScaleCase{0.7f, "catmull-rom"},
                                           ScaleCase{0.5f, "bilinear"}));

// What the GL calls of one frame are: counted through the engine's own entry points.
int g_draws = 0;
int g_framebufferBinds = 0;
int g_textureImages = 0;
gl::DrawArraysProc g_drawArrays = nullptr;
PFNGLBINDFRAMEBUFFERPROC g_bindFramebuffer = nullptr;
gl::TexImage2DProc g_texImage2D = nullptr;

void COCOS2D_GLAPIENTRY countDraw(GLenum mode, GLint first, GLsizei count)
{
    ++g_draws;
    g_drawArrays(mode, first, count);
}

void COCOS2D_GLAPIENTRY countBind(GLenum target, GLuint framebuffer)
{
    ++g_framebufferBinds;
    g_bindFramebuffer(target, framebuffer);
}

void COCOS2D_GLAPIENTRY countTexImage(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
                                      GLint border, GLenum format, GLenum type, const void* pixels)
{
    ++g_textureImages;
    g_texImage2D(target, level, internal, width, height, border, format, type, pixels);
}

TEST_F(ScaledDrawing, AtScaleOneAFrameIsOneDrawIntoTheViewAndNothingElse)
{
    showRamp();
    frame();
    g_drawArrays = gl::DrawArrays;
    g_bindFramebuffer = gl::BindFramebuffer;
    g_texImage2D = gl::TexImage2D;
    gl::DrawArrays = countDraw;
    gl::BindFramebuffer = countBind;
    gl::TexImage2D = countTexImage;

    struct Step {
        float scale;
        int draws;   // per frame, once the scale is in force
        int binds;
    };
    const Step steps[] = {
        {1.0f, 1, 0},
        {0.5f, 2, 2},  // into the target, back to the view, the upscale
        {1.0f, 1, 0},  // and back: the target is gone with its pass
    };
    for (const Step& step : steps) {
        setScale(step.scale);
        frame();
        g_draws = g_framebufferBinds = g_textureImages = 0;
        frame();
        frame();
        EXPECT_EQ(g_draws, 2 * step.draws) << step.scale;
        EXPECT_EQ(g_framebufferBinds, 2 * step.binds) << step.scale;
        EXPECT_EQ(g_textureImages, 0) << step.scale << ": a target is made once, when its size comes";
        EXPECT_EQ(canvas().scaledFrame(), step.scale < 1.0f) << step.scale;
    }
    gl::DrawArrays = g_drawArrays;
    gl::BindFramebuffer = g_bindFramebuffer;
    gl::TexImage2D = g_texImage2D;
    // Back at 1 the view shows the ramp drawn straight: its top-right pixel is the last one.
    const auto p = pixel(959, 639);
    EXPECT_GE(p[0], 253);
    EXPECT_GE(p[1], 253);
}

TEST_F(ScaledDrawing, EachFrameCostComesWithTheScaleItWasDrawnAtAndItsScaledPart)
{
    showRamp();
    frame();
    FrameCost cost;
    float drawnAt = 0.0f;
    while (canvas().meter().take(cost, drawnAt)) {
    }
    for (float scale : {1.0f, 0.5f}) {
        setScale(scale);
        frame();
        frame();
        ASSERT_TRUE(canvas().meter().take(cost, drawnAt)) << scale;
        EXPECT_EQ(drawnAt, scale);
        EXPECT_GT(cost.total, 0.0) << scale;
        EXPECT_GT(cost.scaled, 0.0) << scale;
        if (scale == 1.0f)
            EXPECT_EQ(cost.scaled, cost.total) << "nothing but the wallpaper is drawn at 1";
        else
            EXPECT_LT(cost.scaled, cost.total) << "the upscale comes after the wallpaper's draw";
    }
    EXPECT_FALSE(canvas().meter().measuresGpu()) << "llvmpipe's frames are timed on the clock";
}

} // namespace
