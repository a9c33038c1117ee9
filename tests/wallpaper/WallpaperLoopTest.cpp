#include <cstdlib>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "WallpaperView.h"
#include "platform/FileUtils.h"
#include "wallpaper/LoopPeriod.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"
#include "wallpaper/WallpaperCatalogue.h"

using namespace cocos2d;

namespace {

// Each of the nine wallpapers loops over the period its file declares: the node hands it its
// clock modulo that period, so after weeks iTime still has fine steps and the picture moves
// every frame; and the shader itself comes round to the same picture after one period, so the
// wrap of the clock shows no jump.
class WallpaperLoop : public WallpaperViewTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        WallpaperViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Small enough to be quick under the sanitizers, large enough to show slow motion.
        resizeTo(320, 180);
        // Under Xvfb the first frames after a resize can read back black: settle them first.
        show(wallpaperShaderPath(GetParam()));
        drawn();
        drawn();
    }

    // The picture of a fresh node of the file `seconds` after it was chosen.
    std::vector<unsigned char> pictureAt(const std::string& relativePath, double seconds)
    {
        ShaderNode* node = show(relativePath);
        Stage::advance(node, seconds);
        return drawn();
    }

    ShaderNode* show(const std::string& relativePath)
    {
        ShaderNode* node = ShaderNode::fromShaderFiles("", relativePath);
        Scene* scene = Scene::create();
        scene->addChild(node);
        director->replaceScene(scene);
        drawn();
        return node;
    }

    // One frame whose clock does not move by itself.
    std::vector<unsigned char> drawn()
    {
        director->setNextDeltaTimeZero(true);
        frame();
        return pixels;
    }

    // Over red, green and blue: the window's alpha is not part of the picture.
    static int largestChannelDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        if (a.size() != b.size() || a.empty())
            return 256;
        int largest = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (i % 4 != 3)
                largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        }
        return largest;
    }

    // Share of the pixels with a colour channel more than one level apart.
    static double shareApart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        if (a.size() != b.size() || a.empty())
            return 1.0;
        size_t apart = 0;
        for (size_t i = 0; i < a.size(); i += 4) {
            apart += std::abs(int(a[i]) - int(b[i])) > 1 || std::abs(int(a[i + 1]) - int(b[i + 1])) > 1 ||
                     std::abs(int(a[i + 2]) - int(b[i + 2])) > 1;
        }
        return double(apart) / double(a.size() / 4);
    }

    static bool sameColours(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        return largestChannelDifference(a, b) == 0;
    }

    static std::string readResource(const std::string& relativePath)
    {
        FileUtils* files = FileUtils::getInstance();
        return files->getStringFromFile(files->fullPathForFilename(relativePath));
    }

    static std::string withoutLine(const std::string& text, int line)
    {
        std::string out;
        int at = 1;
        for (size_t start = 0; start < text.size(); ++at) {
            size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            if (at != line)
                out += text.substr(start, end - start);
            start = end;
        }
        return out;
    }
};

TEST_P(WallpaperLoop, ComesBackToTheSamePictureAfterItsPeriod)
{
    const std::string path = wallpaperShaderPath(GetParam());
    const std::string text = readResource(path);
    const LoopPeriod period = findLoopPeriod(text);
    ASSERT_TRUE(period.valid()) << path << " declares its loop period";
    const double t = 23.25;

    // Through the node, which reduces the clock.
    const std::vector<unsigned char> atT = pictureAt(path, t);
    EXPECT_LE(largestChannelDifference(atT, pictureAt(path, t + period.seconds)), 1) << path;
    EXPECT_LE(largestChannelDifference(atT, pictureAt(path, t + 7.0 * period.seconds)), 1) << path;

    // The shader on its own, fed the plain clock: its motion must itself repeat, or the node's
    // wrap would show as a jump.
    const std::string plain = writeShader("plain.fsh", withoutLine(text, period.line));
    const std::vector<unsigned char> plainAtT = pictureAt(plain, t);
    EXPECT_LE(largestChannelDifference(plainAtT, atT), 1) << "below one period the node passes the clock on unchanged";
    // A float iTime beyond the period rounds the phases a little differently (the wallpaper
    // never hands it one), which moves the edge of the Mandelbrot set by a hair: a few of its
    // pixels fall on the other side. Any motion that does not repeat moves far more.
    EXPECT_LE(shareApart(plainAtT, pictureAt(plain, t + period.seconds)), 0.01)
        << path << " repeats after " << period.seconds << " s";
}

TEST_P(WallpaperLoop, StillMovesFromFrameToFrameAfterThirtyDays)
{
    const std::string path = wallpaperShaderPath(GetParam());
    const double thirtyDays = 30.0 * 24 * 3600 + 777.25;
    ShaderNode* node = show(path);
    Stage::advance(node, thirtyDays);
    const float before = node->getElapsed();
    const std::vector<unsigned char> first = drawn();
    node->update(1.0f / 60.0f);
    EXPECT_NEAR(node->getElapsed() - before, 1.0 / 60.0, 1e-3) << "iTime takes a whole frame's step";
    EXPECT_FALSE(sameColours(drawn(), first)) << path << ": the next frame, 1/60 s later, shows the motion";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, WallpaperLoop, ::testing::Range(0, kWallpaperCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "index" + std::to_string(info.param);
                         });

} // namespace
