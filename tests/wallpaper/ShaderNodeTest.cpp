/*
 * Runs shader nodes in a real window with a GL context and checks what reaches the GPU and the
 * screen. A test writes a shader or picks a wallpaper, lets frame() carry out the scene change and
 * draw, then reads uniforms back from the linked program or pixels from the view. The node's
 * clock, the mouse position and the view size feed those uniforms, so tests drive them through
 * update, touches or cursor callbacks, and resizeTo. A scene change waits for the next frame, so
 * nothing may be read before it. Where exact times matter, the frame's own delta is set to zero
 * first.
 */
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstring>

#include "2d/Scene.h"
#include "WallpaperView.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/ProgramState.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/WallpaperCatalogue.h"

using namespace cocos2d;

namespace {

// The comparisons are exact: the line ends in a space and has no newline.
const char* const kLinkFailure = "cocos2d: ERROR: cocos2d::backend::ProgramGL::compileProgram: failed to link program ";

// Uses every input, so that all of them stay active; colours the view by its position.
const char* const kProbe =
    "uniform vec2 iResolution;\nuniform float iTime;\nuniform vec2 iMouse;\nuniform vec2 center;\n"
    "uniform vec4 u_SinTime;\nuniform vec4 u_CosTime;\nuniform vec2 u_screenSize;\n"
    "varying vec4 v_position;\n"
    "void main()\n{\n"
    "    float keep = iTime + iResolution.x + iMouse.x + center.x + u_SinTime.x + u_CosTime.x + u_screenSize.x;\n"
    "    gl_FragColor = vec4(v_position.x / (2.0 * center.x), v_position.y / (2.0 * center.y), step(-1.0, keep), 1.0);\n"
    "}\n";

class ShaderNodeTest : public WallpaperViewTest {
protected:
    ShaderNode* runningNode() const
    {
        // Gives null unless the scene has exactly one child, so a node left over from an earlier
        // switch fails the caller's null check instead of going unnoticed.
        Scene* scene = director->getRunningScene();
        if (!scene || scene->getChildrenCount() != 1)
            return nullptr;
        return dynamic_cast<ShaderNode*>(scene->getChildren()[0]);
    }

    // Shows a shader file (relative to the resource root) as the running wallpaper.
    ShaderNode* show(const std::string& relativePath)
    {
        ShaderNode* node = ShaderNode::fromShaderFiles("", relativePath);
        Scene* scene = Scene::create();
        scene->addChild(node);
        // cocos2d only queues the new scene here. The frame that follows makes it the running one
        // and draws it, and the scene then keeps the returned node alive until the next switch.
        director->replaceScene(scene);
        frame();
        return node;
    }

    // What GL holds for a uniform of the node's program.
    std::vector<float> uniformValue(ShaderNode* node, const char* name, int count)
    {
        using GetUniformfv = void (*)(GLuint, GLint, GLfloat*);
        using GetUniformLocation = GLint (*)(GLuint, const char*);
        // These entry points are looked up at run time and need the window's GL context to be
        // current.
        auto getUniformfv = reinterpret_cast<GetUniformfv>(glfwGetProcAddress("glGetUniformfv"));
        auto getLocation = reinterpret_cast<GetUniformLocation>(glfwGetProcAddress("glGetUniformLocation"));
        const GLuint program = programOf(node);
        // Sixteen floats hold the largest uniform read here, a mat4. The odd filler exposes a
        // failed read: for a uniform that is not active the location is -1, GL writes nothing and
        // the filler stays. For that reason kProbe uses all of its inputs.
        std::vector<float> out(16, -12345.0f);
        getUniformfv(program, getLocation(program, name), out.data());
        out.resize(static_cast<size_t>(count));
        return out;
    }

    static GLuint programOf(ShaderNode* node)
    {
        // The cast relies on the GL backend being in use. A handle of 0 means that the program did
        // not build.
        return static_cast<backend::ProgramGL*>(node->getProgramState()->getProgram())->getHandle();
    }
};

using Floats = std::vector<float>;

// ---------------------------------------------------------------- the nine wallpapers

struct WallpaperCase {
    int index;
    int width, height;
};

class NineWallpapers : public ShaderNodeTest, public ::testing::WithParamInterface<WallpaperCase> {};

TEST_P(NineWallpapers, BuildAndDrawAVariedPictureThatChangesWithTime)
{
    const WallpaperCase& c = GetParam();
    // The view starts at 960 by 640, so only the larger cases need a resize, and it comes before
    // the wallpaper is chosen.
    if (c.width != 960)
        resizeTo(c.width, c.height);
    // The engine reports a link failure on standard output, so the capture has to span both the
    // choice and the frame that shows it.
    testing::internal::CaptureStdout();
    selectWallpaper(c.index);
    frame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "builds without a link failure";

    ShaderNode* node = runningNode();
    ASSERT_NE(node, nullptr);
    EXPECT_NE(programOf(node), 0u) << wallpaperShaderPath(c.index) << " compiles and links";
    EXPECT_GE(distinctColours(), 6) << "a varied picture, not one colour";

    // This has to be a copy, as the next frame overwrites pixels.
    const std::vector<unsigned char> first = pixels;
    node->update(7.25f);
    frame();
    size_t changed = 0;
    // Four bytes make a pixel, and the comparison takes the three colour bytes and leaves out
    // alpha. At 960 by 640 there are 614400 pixels, so more than 614400 / 50 = 12288 of them have
    // to change.
    for (size_t i = 0; i < pixels.size(); i += 4)
        changed += std::memcmp(&pixels[i], &first[i], 3) != 0;
    EXPECT_GT(changed, pixels.size() / 4 / 50) << "at least 2% of the pixels move in 7 s";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, NineWallpapers,
    ::testing::Values(WallpaperCase{0, 960, 640}, WallpaperCase{1, 960, 640}, WallpaperCase{2, 960, 640},
                      WallpaperCase{3, 960, 640}, WallpaperCase{4, 960, 640}, WallpaperCase{5, 960, 640},
                      WallpaperCase{6, 960, 640}, WallpaperCase{7, 960, 640}, WallpaperCase{8, 960, 640},
                      WallpaperCase{0, 1920, 1080}, WallpaperCase{1, 1920, 1080}, WallpaperCase{2, 1920, 1080},
                      WallpaperCase{3, 1920, 1080}, WallpaperCase{4, 1920, 1080}, WallpaperCase{5, 1920, 1080},
                      WallpaperCase{6, 1920, 1080}, WallpaperCase{7, 1920, 1080}, WallpaperCase{8, 1920, 1080}),
    [](const ::testing::TestParamInfo<WallpaperCase>& info) {
        // Index and size together make the name unique, as in index3_1920x1080; the index alone
        // occurs twice.
        return "index" + std::to_string(info.param.index) + "_" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    });

// ---------------------------------------------------------------- uniforms

TEST_F(ShaderNodeTest, UniformsLandWhereTheShaderReadsThem)
{
    ShaderNode* node = show(writeShader("probe.fsh", kProbe));
    ASSERT_NE(programOf(node), 0u);

    // The window has 960 by 640 pixels but the scene is laid out in 480 by 320 points, a factor of
    // 2. Sizes reach the shader in pixels, while centre and mouse arrive in points, so the centre
    // is (240, 160).
    EXPECT_EQ(uniformValue(node, "iResolution", 2), (Floats{960, 640})) << "pixels";
    EXPECT_EQ(uniformValue(node, "u_screenSize", 2), (Floats{960, 640}));
    EXPECT_EQ(uniformValue(node, "center", 2), (Floats{240, 160})) << "design points";
    EXPECT_EQ(uniformValue(node, "iMouse", 2), (Floats{240, 160}));
    EXPECT_EQ(uniformValue(node, "iTime", 1), (Floats{0})) << "the first frame on stage draws at 0";
    EXPECT_EQ(uniformValue(node, "u_SinTime", 4), (Floats{0, 0, 0, 0}));
    EXPECT_EQ(uniformValue(node, "u_CosTime", 4), (Floats{0, 0, 0, 1}));

    node->update(2.0f);
    // Without this the frame would add its own real duration to the clock, and the exact
    // comparisons with 2 seconds would fail.
    director->setNextDeltaTimeZero(true);
    frame();
    EXPECT_EQ(uniformValue(node, "iTime", 1), (Floats{2}));
    // The components are t/8, t/4, t/2 and the sine of t, so t = 2 gives 0.25, 0.5, 1 and sin(2).
    // The cosine vector shares the first three, which is why it was (0, 0, 0, 1) at time 0.
    EXPECT_EQ(uniformValue(node, "u_SinTime", 4), (Floats{0.25f, 0.5f, 1.0f, std::sin(2.0f)}));
    EXPECT_EQ(uniformValue(node, "u_CosTime", 4), (Floats{0.25f, 0.5f, 1.0f, std::cos(2.0f)}));

    const Mat4 ortho = Mat4::orthographic(0, 480, 0, 320, -1024, 1024);
    // All 16 floats are compared in the order in which Mat4 stores them, so a transposed upload
    // would show.
    EXPECT_EQ(uniformValue(node, "u_MVPMatrix", 16), Floats(ortho.m, ortho.m + 16));

    // The quad covers the whole view: v_position runs from (0, 0) at the lower left to the window
    // size at the upper right, so red and green ramp across the frame with no uncovered pixel.
    const struct { int x, y; int red, green; } corners[] = {{0, 0, 0, 0}, {959, 0, 255, 0}, {0, 639, 0, 255}, {959, 639, 255, 255}, {480, 320, 128, 128}};
    // Column 480 lies halfway across 960, and 255 / 2 rounds to 128. The tolerance of 2 covers
    // rounding and the half pixel between a pixel's centre and the edge. Blue is 255 because keep
    // is a sum of values that are not negative here.
    for (const auto& c : corners) {
        auto p = pixel(c.x, c.y);
        EXPECT_NEAR(p[0], c.red, 2) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.green, 2) << c.x << "," << c.y;
        EXPECT_EQ(p[2], 255) << "drawn by the shader, not the clear colour";
    }
}

TEST_F(ShaderNodeTest, WiderDeclaredTypesGetOnlyTheWrittenComponents)
{
    ShaderNode* node = show(writeShader("wide.fsh",
        "uniform vec3 iResolution;\nuniform vec4 iMouse;\n"
        "void main() { gl_FragColor = vec4(iResolution.z + iMouse.w, iResolution.x, iMouse.x, 1.0); }\n"));
    ASSERT_NE(programOf(node), 0u);
    // GL sets uniforms to zero when a program links, so the components that the node does not
    // write read back as 0.
    EXPECT_EQ(uniformValue(node, "iResolution", 3), (Floats{960, 640, 0}));
    EXPECT_EQ(uniformValue(node, "iMouse", 4), (Floats{240, 160, 0, 0}));
}

TEST_F(ShaderNodeTest, ANarrowerDeclaredTypeIsNeverOverrun)
{
    // iMouse as a float gets 4 of the 8 bytes the node writes (AddressSanitizer watches the rest).
    ShaderNode* node = show(writeShader("narrow.fsh",
        "uniform float iMouse;\nuniform float iResolution;\n"
        "void main() { gl_FragColor = vec4(iMouse / 480.0, iResolution / 960.0, 0.0, 1.0); }\n"));
    // A float takes the first component, the x value: 240 points and 960 pixels.
    ASSERT_NE(programOf(node), 0u);
    EXPECT_EQ(uniformValue(node, "iMouse", 1), (Floats{240}));
    EXPECT_EQ(uniformValue(node, "iResolution", 1), (Floats{960}));
}

// ---------------------------------------------------------------- files

TEST_F(ShaderNodeTest, AMissingFileStillGivesANodeAndTheSwitchHappensSilently)
{
    show(writeShader("probe.fsh", kProbe));
    Scene* before = director->getRunningScene();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The capture starts after the probe is on screen, so it holds only the output of this switch.
    selectWallpaper(8);  // the temporary resource root has no Mandelbrot.fsh
    frame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(out.empty() || out == kLinkFailure) << "at most the engine's one line: " << out;

    ShaderNode* node = runningNode();
    ASSERT_NE(node, nullptr);
    // The switch goes through although the program failed to build: a new scene runs with a node
    // in it, but no uniform slot is valid and nothing is drawn over the clear colour.
    EXPECT_NE(director->getRunningScene(), before);
    EXPECT_EQ(programOf(node), 0u);
    for (int slot = 0; slot < ShaderNode::SLOT_COUNT; ++slot)
        EXPECT_FALSE(node->getUniformSlot(ShaderNode::Slot(slot)).isValid()) << ShaderNode::kUniformNames[slot];
    EXPECT_EQ(pixel(480, 320), (std::array<unsigned char, 4>{0, 0, 0, 255})) << "the clear colour";
}

TEST_F(ShaderNodeTest, ALinkFailureWritesTheEngineLineExactly)
{
    // Building happens inside show, so the capture has to begin before it. The prototype satisfies
    // the compiler, and the missing body comes to light only at link time.
    testing::internal::CaptureStdout();
    // Compiles, but calls a function that no stage defines.
    ShaderNode* node = show(writeShader("unlinked.fsh", "vec4 shade();\nvoid main() { gl_FragColor = shade(); }\n"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kLinkFailure);
    EXPECT_EQ(programOf(node), 0u);
}

TEST_F(ShaderNodeTest, TheTextEndsAtTheFirstNulAndCrLfBuilds)
{
    const std::string body = "uniform vec2 center;\nvarying vec4 v_position;\n"
                             "void main() { gl_FragColor = vec4(v_position.xy / (2.0 * center), 0.5, 1.0); }\n";
    // The tail would break the build if it reached the compiler, so a program that links proves
    // that the text was cut at the NUL.
    std::string withNul = body + std::string(1, '\0') + "this is not GLSL {";
    std::string crlf;
    for (char ch : body)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

    ShaderNode* lf = show(writeShader("lf.fsh", body));
    // A copy, since each show overwrites pixels. The shader does not read the time, so later
    // frames can be compared byte for byte.
    const std::vector<unsigned char> reference = pixels;
    ASSERT_NE(programOf(lf), 0u);

    for (const std::string& text : {withNul, crlf}) {
        // Both variants are written under one file name, so the second one is tested only if the
        // file is read again.
        ShaderNode* node = show(writeShader("variant.fsh", text));
        EXPECT_NE(programOf(node), 0u);
        EXPECT_EQ(pixels, reference);
    }
}

// ---------------------------------------------------------------- resize and pointer

TEST_F(ShaderNodeTest, AResizeRefitsTheQuadAndSizesAndRecentresTheMouse)
{
    ShaderNode* node = show(writeShader("probe.fsh", kProbe));
    // The touch moves the mouse away from the centre; otherwise the recentring checked below would
    // prove nothing.
    view->handleTouchBegin(100.0f, 100.0f);
    view->handleTouchEnd(100.0f, 100.0f);
    node->update(3.0f);
    const float clock = node->getElapsed();

    resizeTo(1920, 1080);
    director->setNextDeltaTimeZero(true);
    frame();
    EXPECT_EQ(uniformValue(node, "iResolution", 2), (Floats{1920, 1080}));
    EXPECT_EQ(uniformValue(node, "u_screenSize", 2), (Floats{1920, 1080}));
    // The height stays at 320 points, so the scale is 1080 / 320 = 3.375. The width is 1920 /
    // 3.375 = 568.9, taken as 569 points, and half of that is 284.5.
    EXPECT_EQ(uniformValue(node, "center", 2), (Floats{284.5f, 160}));
    EXPECT_EQ(uniformValue(node, "iMouse", 2), (Floats{284.5f, 160})) << "back at the centre";
    EXPECT_EQ(node->getElapsed(), clock) << "the clock is not touched";
    EXPECT_EQ(node->getContentSize(), Size(569, 320));

    // The refitted quad still covers the view corner to corner.
    auto topRight = pixel(1919, 1079);
    EXPECT_NEAR(topRight[0], 255, 2);
    EXPECT_NEAR(topRight[1], 255, 2);
    EXPECT_EQ(pixel(0, 0)[2], 255);
}

TEST_F(ShaderNodeTest, APressAndADragMoveTheMouseInDesignPoints)
{
    ShaderNode* node = show(writeShader("probe.fsh", kProbe));
    // Through the view's own GLFW callbacks, as a real pointer arrives.
    GLFWcursorposfun cursor = glfwSetCursorPosCallback(view->getWindow(), nullptr);
    // Setting a callback returns the previous one. The view's handlers are thus taken off the
    // window and called by hand, so a real pointer cannot disturb the test.
    GLFWmousebuttonfun button = glfwSetMouseButtonCallback(view->getWindow(), nullptr);
    ASSERT_TRUE(cursor && button);

    cursor(view->getWindow(), 959.0, 0.0);  // upper-right pixel
    button(view->getWindow(), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    frame();
    // GLFW measures y downwards from the top edge, the scene upwards from the bottom. The cursor
    // at (959, 0) is therefore about (479.5, 320) in points, within the tolerance of 1.
    Floats mouse = uniformValue(node, "iMouse", 2);
    EXPECT_NEAR(mouse[0], 480.0f, 1.0f);
    EXPECT_NEAR(mouse[1], 320.0f, 1.0f);

    cursor(view->getWindow(), 240.0, 480.0);
    frame();
    // Pixel 240 is 120 points across; 480 pixels down leaves 640 - 480 = 160 above the bottom
    // edge, or 80 points.
    EXPECT_EQ(uniformValue(node, "iMouse", 2), (Floats{120, 80}));

    button(view->getWindow(), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    cursor(view->getWindow(), 900.0, 600.0);  // moving without the button moves nothing
    frame();
    EXPECT_EQ(uniformValue(node, "iMouse", 2), (Floats{120, 80}));

    // The right button is not a touch.
    button(view->getWindow(), GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    frame();
    EXPECT_EQ(uniformValue(node, "iMouse", 2), (Floats{120, 80}));
}

TEST_F(ShaderNodeTest, ANodeNotYetOnStageHearsNeitherResizesNorTouches)
{
    ShaderNode* shown = show(writeShader("probe.fsh", kProbe));
    ShaderNode* pending = ShaderNode::fromShaderFiles("", writeShader("probe.fsh", kProbe));
    // The pending node never joins a scene, so nothing else would hold it once the frame's
    // autorelease pool is cleared. The release at the end balances this call.
    pending->retain();
    view->handleTouchBegin(10.0f, 10.0f);
    view->handleTouchEnd(10.0f, 10.0f);
    resizeTo(1920, 1080);
    // The view centre is taken when the node is created, so the pending node keeps that of the 480
    // by 320 layout while the shown one follows the resize.
    EXPECT_EQ(pending->getViewCentre(), Vec2(240, 160));
    EXPECT_EQ(shown->getViewCentre(), Vec2(284.5f, 160));
    pending->release();
}

// ---------------------------------------------------------------- switching

TEST_F(ShaderNodeTest, RepeatedSwitchesLeaveOneNodeOneProgramAndOneBuffer)
{
    // A node, program or buffer kept per switch shows as a count above one after a couple of
    // rounds through the catalogue; the thousand-switch soak is bench/switch_memory.
    for (int i = 0; i < kWallpaperCount; ++i) {
        const std::string path = wallpaperShaderPath(i);
        // The directory part is cut from the catalogue path and only the file name is passed on.
        // Each shader writes its own index as a share of green, which later tells which wallpaper
        // is on screen.
        writeShader(path.substr(path.find('/') + 1),
                    "uniform float iTime;\nvoid main() { gl_FragColor = vec4(fract(iTime), " + std::to_string(i) + ".0 / 9.0, 0.0, 1.0); }\n");
    }
    // Two full rounds and three more make 2 * 9 + 3 = 21 switches. The last one picks 20 % 9 = 2,
    // so green should be 255 * 2 / 9, about 56.
    const int switches = 2 * kWallpaperCount + 3;
    for (int i = 0; i < switches; ++i) {
        selectWallpaper(i % kWallpaperCount);
        frame();
    }
    // The counts are taken after a frame, when the outgoing scene has been let go. One buffer is
    // the quad of the node on screen.
    EXPECT_EQ(ShaderNode::liveCount(), 1);
    EXPECT_EQ(backend::ProgramGL::liveProgramCount(), 1);
    EXPECT_EQ(backend::Buffer::liveBufferCount(), 1);
    EXPECT_EQ(director->getSceneStackSize(), 1u);
    EXPECT_NEAR(pixel(10, 10)[1], 255 * ((switches - 1) % 9) / 9, 1) << "the last choice is on screen";
}

TEST_F(ShaderNodeTest, IndicesOutsideTheCatalogueChangeNothing)
{
    show(writeShader("probe.fsh", kProbe));
    Scene* running = director->getRunningScene();
    for (int index : {9, 255, -1}) {
        selectWallpaper(index);
        frame();
        EXPECT_EQ(director->getRunningScene(), running);
        // An empty next scene shows that nothing is queued either, not just that the running scene
        // has not changed yet.
        EXPECT_EQ(director->getNextScene(), nullptr);
    }
}

TEST_F(ShaderNodeTest, ChoosingTheRunningWallpaperAgainRestartsItsClock)
{
    for (int i = 0; i < kWallpaperCount; ++i) {
        const std::string path = wallpaperShaderPath(i);
        writeShader(path.substr(path.find('/') + 1), kProbe);
    }
    selectWallpaper(4);
    frame();
    ShaderNode* first = runningNode();
    // Moves the old clock far from zero, so a node that was reused would be noticed.
    first->update(50.0f);
    selectWallpaper(4);
    frame();
    ShaderNode* second = runningNode();
    // Only the addresses are compared, as the first node may be gone by now. They cannot coincide
    // by reuse of memory, because the second node is created while the first is still on stage.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getElapsed(), 0.0f);
}

} // namespace
