/*
 * Draws one scene on two windows that share GL objects and reads back the pixels of each. The
 * fixture adds both views to a SurfaceSet, attaches it, and captures a picture from the Director's
 * after-draw callback, filed under the index of the surface being drawn. The probe shader encodes
 * position and mouse as colours, so a wrong resolution, viewport or mouse shows up in the pixels.
 * Tests change the input, visibility or scene, call drawFrame, and then compare pictures and drawn
 * flags.
 */
#include <array>
#include <cmath>

#include "2d/Scene.h"
#include "WallpaperView.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/SurfaceSet.h"

using namespace cocos2d;

namespace {

// Red and green: where the pixel lies in its own monitor's picture; blue: iMouse.y over 640.
const char* const kProbe =
    "uniform vec2 iResolution;\nuniform vec2 iMouse;\n"
    "void main() { gl_FragColor = vec4(gl_FragCoord.xy / iResolution, iMouse.y / 640.0, 1.0); }\n";

// A fake desktop of two monitors: the program's own 960 x 640 view and a second 640 x 512 window
// sharing its context, as the desktop backends give one view per monitor.
class MonitorSurfaces : public WallpaperViewTest {
protected:
    void SetUp() override
    {
        WallpaperViewTest::SetUp();
        // A skipped or failed base setup returns here normally, so the rest must be stopped by
        // hand before it uses the view.
        if (IsSkipped() || HasFatalFailure())
            return;
        second = GLViewImpl::createSharing("Wallpaper", Rect{0.0f, 0.0f, 640.0f, 512.0f}, view);
        ASSERT_NE(second, nullptr);
        // The order of adding gives the indices the tests rely on: 0 for the 960 x 640 view, 1 for
        // the second.
        surfaces.add(view);
        surfaces.add(second);
        surfaces.attach();
        director->setAfterDrawCallback([this] { capture(); });

        auto* scene = Scene::create();
        node = ShaderNode::fromShaderFiles("", writeShader("probe.fsh", kProbe));
        scene->addChild(node);
        director->replaceScene(scene);
        // Leaves a first pair of pictures, so a test can examine them without drawing.
        drawFrame();
    }

    void TearDown() override
    {
        // The surfaces let go of the views before the base class tears down its own.
        surfaces.detach();
        surfaces.clear();
        WallpaperViewTest::TearDown();
    }

    void drawFrame()
    {
        // Cleared before each frame, so a flag tells about the latest frame alone; the pictures
        // themselves keep their old contents when a monitor is not drawn.
        drawn = {false, false};
        director->mainLoop();
    }

    void capture()
    {
        const int index = director->getDrawingSurface();
        // A negative index would become a huge array index in the cast below.
        ASSERT_GE(index, 0);
        const Size frame = director->getDrawingView()->getFrameSize();
        Picture& p = pictures[static_cast<std::size_t>(index)];
        p.width = static_cast<int>(frame.width);
        p.height = static_cast<int>(frame.height);
        // Four bytes a pixel keep rows a multiple of four, so GL's default pack alignment adds no
        // padding.
        p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
        gl::Finish();
        gl::ReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        drawn[static_cast<std::size_t>(index)] = true;
    }

    struct Picture {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        // x, y from the bottom-left, as GL reads.
        std::array<double, 3> at(int x, int y) const
        {
            // In the 960-wide picture, pixel (10, 10) starts at byte (10 * 960 + 10) * 4 = 38440.
            const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            return {rgba[i] / 255.0, rgba[i + 1] / 255.0, rgba[i + 2] / 255.0};
        }
    };

    void expectPixel(std::size_t monitor, int x, int y, std::array<double, 3> want)
    {
        const std::array<double, 3> got = pictures[monitor].at(x, y);
        // An 8-bit channel moves in steps of 1/255, so this allows rounding to be off by one step,
        // but not by two.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 1.5 / 255.0) << "monitor " << monitor << " at " << x << "," << y << " channel " << c;
    }

    GLViewImpl* second = nullptr;
    SurfaceSet surfaces;
    ShaderNode* node = nullptr;
    std::array<Picture, 2> pictures;
    std::array<bool, 2> drawn{};
};

TEST_F(MonitorSurfaces, EachMonitorsPixelsShowItsOwnWholePicture)
{
    ASSERT_TRUE(drawn[0] && drawn[1]);
    const int sizes[2][2] = {{960, 640}, {640, 512}};
    for (std::size_t m = 0; m < 2; ++m) {
        const int w = sizes[m][0], h = sizes[m][1];
        ASSERT_EQ(pictures[m].width, w);
        ASSERT_EQ(pictures[m].height, h);
        // The corners reveal a shifted, cropped or mirrored picture; the fifth point lies off the
        // diagonals, so swapped axes show too.
        const int points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 4, h / 2}};
        // gl_FragCoord lies at pixel centres, hence the 0.5. Blue is 160 / 640 because the mouse
        // starts at mid-height of the 320 design points.
        for (const auto& p : points)
            expectPixel(m, p[0], p[1], {(p[0] + 0.5) / w, (p[1] + 0.5) / h, 160.0 / 640.0});
    }
}

TEST_F(MonitorSurfaces, APressMovesOnlyItsOwnMonitorsMouse)
{
    // The second monitor's top-left corner, in its frame pixels (origin top-left): iMouse (0, 320).
    second->handleTouchBegin(0.0f, 0.0f);
    drawFrame();
    expectPixel(0, 10, 10, {10.5 / 960.0, 10.5 / 640.0, 160.0 / 640.0});
    expectPixel(1, 10, 10, {10.5 / 640.0, 10.5 / 512.0, 320.0 / 640.0});

    // A drag follows on the same monitor; the first keeps its centre.
    second->handleTouchMove(0.0f, 256.0f);
    // 256 is half of the 512-pixel frame, so the second mouse returns to y 160 and its blue from
    // 0.5 to 0.25.
    second->handleTouchEnd(0.0f, 256.0f);
    drawFrame();
    expectPixel(0, 10, 10, {10.5 / 960.0, 10.5 / 640.0, 160.0 / 640.0});
    expectPixel(1, 10, 10, {10.5 / 640.0, 10.5 / 512.0, 160.0 / 640.0});
}

TEST_F(MonitorSurfaces, AHiddenMonitorIsNotDrawn)
{
    surfaces.at(1).hidden = true;
    drawFrame();
    EXPECT_TRUE(drawn[0]);
    EXPECT_FALSE(drawn[1]);

    surfaces.at(0).hidden = true;
    const unsigned int frames = director->getTotalFrames();
    drawFrame();
    EXPECT_FALSE(drawn[0] || drawn[1]);
    // With both monitors hidden the Director does not count a frame at all.
    EXPECT_EQ(director->getTotalFrames(), frames);

    surfaces.at(1).hidden = false;
    drawFrame();
    EXPECT_FALSE(drawn[0]);
    EXPECT_TRUE(drawn[1]);
}

} // namespace

namespace {

TEST_F(MonitorSurfaces, ASwitchFreesTheOldWallpaperAndDrawsTheNewOneOnEveryMonitor)
{
    for (int i = 0; i < 10; ++i)
        drawFrame();
    // Taken with the old node alive; swapping one node for another must leave the count equal,
    // while a leak would raise it by one.
    const int before = ShaderNode::liveCount();
    auto* scene = Scene::create();
    const std::string red = writeShader("red.fsh", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    scene->addChild(ShaderNode::fromShaderFiles("", red));
    director->replaceScene(scene);
    drawFrame();
    // The flags and pictures checked below come from this second frame, after the switch.
    drawFrame();
    EXPECT_EQ(ShaderNode::liveCount(), before);  // the old node went with its scene
    ASSERT_TRUE(drawn[0] && drawn[1]);
    expectPixel(0, 5, 5, {1.0, 0.0, 0.0});
    expectPixel(1, 5, 5, {1.0, 0.0, 0.0});
}

} // namespace
