#include <array>
#include <cmath>

#include "2d/Scene.h"
#include "WallpaperView.h"
#include "renderer/Renderer.h"
#include "renderer/backend/ProgramGL.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/WallpaperSession.h"

using namespace cocos2d;

namespace {

// Red and green: where the pixel lies in its own monitor's picture; blue: iMouse.y over 640.
const char* const kProbe =
    "uniform vec2 iResolution;\nuniform vec2 iMouse;\n"
    "void main() { gl_FragColor = vec4(gl_FragCoord.xy / iResolution, iMouse.y / 640.0, 1.0); }\n";

// A fake desktop of two monitors: the program's own 960 x 640 view and a second 640 x 512 window
// sharing its context, as the desktop backends give one view per monitor; both show the probe as
// the start wallpaper, each with a node of its own.
class MonitorSurfaces : public WallpaperViewTest {
protected:
    void SetUp() override
    {
        WallpaperViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        second = GLViewImpl::createSharing("Wallpaper", Rect{0.0f, 0.0f, 640.0f, 512.0f}, view);
        ASSERT_NE(second, nullptr);
        secondId = stage->session().addMonitor(second, "second");
        // Both at full size whatever the frames cost: a loaded machine would otherwise send them
        // below 1 within a few frames, with an upscale program of their own (the scale's own
        // drawing is ScaledDrawing's).
        stage->session().fixScale(stage->monitor(), 1.0f);
        stage->session().fixScale(secondId, 1.0f);
        director->setAfterDrawCallback([this] { capture(); });

        writeShader("Solid_Bubbles.fsh", kProbe);
        selectWallpaper(WallpaperSession::kStartWallpaper);
        drawFrame();
    }

    void TearDown() override
    {
        if (stage)
            stage->session().removeMonitor(secondId);
        WallpaperViewTest::TearDown();
    }

    void drawFrame()
    {
        drawn = {false, false};
        director->mainLoop();
    }

    void capture()
    {
        const SurfaceFrame& drawing = director->getRenderer()->frame();
        const std::size_t index = drawing.surfaceId == secondId ? 1 : 0;
        const Size frame = drawing.view->getFrameSize();
        Picture& p = pictures[index];
        p.width = static_cast<int>(frame.width);
        p.height = static_cast<int>(frame.height);
        p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
        gl::Finish();
        gl::ReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        drawn[index] = true;
    }

    struct Picture {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        // x, y from the bottom-left, as GL reads.
        std::array<double, 3> at(int x, int y) const
        {
            const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            return {rgba[i] / 255.0, rgba[i + 1] / 255.0, rgba[i + 2] / 255.0};
        }
    };

    void expectPixel(std::size_t monitor, int x, int y, std::array<double, 3> want)
    {
        const std::array<double, 3> got = pictures[monitor].at(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 1.5 / 255.0) << "monitor " << monitor << " at " << x << "," << y << " channel " << c;
    }

    void pause(std::size_t monitor, bool paused)
    {
        stage->session().setPaused(monitor ? secondId : stage->monitor(), PauseReason::Covered, paused);
    }

    GLViewImpl* second = nullptr;
    MonitorId secondId = 0;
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
        const int points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 4, h / 2}};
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
    second->handleTouchEnd(0.0f, 256.0f);
    drawFrame();
    expectPixel(0, 10, 10, {10.5 / 960.0, 10.5 / 640.0, 160.0 / 640.0});
    expectPixel(1, 10, 10, {10.5 / 640.0, 10.5 / 512.0, 160.0 / 640.0});
}

TEST_F(MonitorSurfaces, AHiddenMonitorIsNotDrawn)
{
    pause(1, true);
    drawFrame();
    EXPECT_TRUE(drawn[0]);
    EXPECT_FALSE(drawn[1]);

    pause(0, true);
    const unsigned int frames = director->getTotalFrames();
    drawFrame();
    EXPECT_FALSE(drawn[0] || drawn[1]);
    EXPECT_EQ(director->getTotalFrames(), frames);

    pause(1, false);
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
    const int before = ShaderNode::liveCount();
    EXPECT_EQ(before, 2) << "a node on each monitor";
    EXPECT_EQ(backend::ProgramGL::liveProgramCount(), 1) << "the monitors share the probe's program";
    writeShader("Mandelbrot.fsh", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
    selectWallpaper(8);
    drawFrame();
    drawFrame();
    EXPECT_EQ(ShaderNode::liveCount(), before);  // the old nodes went with their scenes
    EXPECT_EQ(backend::ProgramGL::liveProgramCount(), 1) << "and the probe's program with the last of them";
    ASSERT_TRUE(drawn[0] && drawn[1]);
    expectPixel(0, 5, 5, {1.0, 0.0, 0.0});
    expectPixel(1, 5, 5, {1.0, 0.0, 0.0});
}

TEST_F(MonitorSurfaces, OneMonitorsChoiceLeavesTheOtherAlone)
{
    writeShader("Mandelbrot.fsh", "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n");
    ASSERT_TRUE(stage->session().show(8, secondId));
    drawFrame();
    expectPixel(0, 10, 10, {10.5 / 960.0, 10.5 / 640.0, 160.0 / 640.0});
    expectPixel(1, 10, 10, {0.0, 0.0, 1.0});
    EXPECT_EQ(backend::ProgramGL::liveProgramCount(), 2);
}

} // namespace
