// Buffers, targets and textures on Mesa: what a pass reads and writes from frame to frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLContext.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/ProgramGL.h"
#include "renderer/backend/RenderTarget.h"
#include "renderer/backend/Texture2D.h"
#include "wallpaper/PassRunner.h"

using cocos2d::backend::TargetFormat;

namespace {

// A count n shows as red n % 256 and green n / 256.
const char* const kShowCount = "void mainImage(out vec4 o, in vec2 f)\n"
                               "{\n"
                               "    float n = floor(texture(iChannel0, f / iResolution.xy).x * 1024.0 + 0.5);\n"
                               "    o = vec4(mod(n, 256.0) / 255.0, floor(n / 256.0) / 255.0, 0.0, 1.0);\n"
                               "}\n";
// Adds 1/1024 to what it read.
const char* const kCount = "void mainImage(out vec4 o, in vec2 f)\n"
                           "{\n"
                           "    o = texture(iChannel0, f / iResolution.xy) + vec4(1.0 / 1024.0);\n"
                           "}\n";
const char* const kCopy = "void mainImage(out vec4 o, in vec2 f) { o = texture(iChannel0, f / iResolution.xy); }\n";

ChannelSource readBuffer(PassId buffer, bool previous)
{
    ChannelSource source;
    source.kind = ChannelSource::Kind::Buffer;
    source.buffer = buffer;
    source.previous = previous;
    source.filter = cocos2d::backend::TextureFilter::Nearest;
    return source;
}

PlannedPass pass(PassId id, const char* text, ChannelSource channel0 = ChannelSource())
{
    PlannedPass p;
    p.id = id;
    p.path = passName(id);
    p.text = text;
    p.channels[0] = channel0;
    return p;
}

class PassRunnerTest : public GLContextTest {
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(cocos2d::gl::texturesLoaded()) << "Mesa gives OpenGL 4.5: the texture functions are there";
        cocos2d::gl::Viewport(0, 0, viewSize, viewSize);
    }
    void TearDown() override
    {
        // The next test's context shares nothing with this one: no picture may wait for it.
        cocos2d::backend::RenderTarget::releaseSpares();
        GLContextTest::TearDown();
    }

    FrameInputs frameAt(int index) const
    {
        FrameInputs frame;
        frame.pixels = cocos2d::Size(float(viewSize), float(viewSize));
        frame.design = cocos2d::Size(320.0f, 320.0f);
        frame.frame = index;
        frame.time = index / 60.0f;
        return frame;
    }

    // Draws frames and returns the count the image shows at the view's centre.
    int countAfter(PassRunner& runner, int frames, int first = 0)
    {
        for (int i = 0; i < frames; ++i)
            runner.drawFrame(frameAt(first + i));
        const std::array<unsigned char, 4> p = readPixel(viewSize / 2, viewSize / 2);
        return p[0] + 256 * p[1];
    }
};

struct CountCase {
    const char* name;
    TargetFormat format;
    int frames;
    int count;
};

class BufferCounts : public PassRunnerTest, public ::testing::WithParamInterface<CountCase> {};

// Buffer A adds 1/1024 to its own last frame. A pass that read the picture it writes, or a target
// of 8 bits (1/1024 is under half of its step), would not count to N.
TEST_P(BufferCounts, ItsOwnLastFrameEveryFrame)
{
    WallpaperPlan plan;
    PlannedPass buffer = pass(PassId::BufferA, kCount, readBuffer(PassId::BufferA, true));
    buffer.format = GetParam().format;
    plan.passes = {buffer, pass(PassId::Image, kShowCount, readBuffer(PassId::BufferA, false))};
    PassRunner runner;
    ASSERT_TRUE(runner.build(plan));
    ASSERT_TRUE(runner.resize(viewSize, viewSize));
    EXPECT_EQ(countAfter(runner, GetParam().frames), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, BufferCounts,
    ::testing::Values(CountCase{"Float", TargetFormat::Float, 2100, 2100},
                      // Past 2048 a half float's step is 2/1024: it keeps counting only below.
                      CountCase{"Half", TargetFormat::Half, 300, 300}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    bool previous;
    int offset;  // what B shows against A's count
};

class ReadsAnotherBuffer : public PassRunnerTest, public ::testing::WithParamInterface<ReadCase> {};

// B copies A: this frame's picture of A, drawn before it, or the one before with previous.
TEST_P(ReadsAnotherBuffer, ThisFramesPictureOrThePreviousOne)
{
    WallpaperPlan plan;
    plan.passes = {pass(PassId::BufferA, kCount, readBuffer(PassId::BufferA, true)),
                   pass(PassId::BufferB, kCopy, readBuffer(PassId::BufferA, GetParam().previous)),
                   pass(PassId::Image, kShowCount, readBuffer(PassId::BufferB, false))};
    PassRunner runner;
    ASSERT_TRUE(runner.build(plan));
    ASSERT_TRUE(runner.resize(viewSize, viewSize));
    EXPECT_EQ(countAfter(runner, 10), 10 + GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Frames, ReadsAnotherBuffer,
                         ::testing::Values(ReadCase{"ThisFrame", false, 0}, ReadCase{"PreviousFrame", true, -1}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(PassRunnerTest, AResizeStartsTheBuffersAgainAtTheNewSize)
{
    WallpaperPlan plan;
    plan.passes = {pass(PassId::BufferA, kCount, readBuffer(PassId::BufferA, true)),
                   pass(PassId::Image, kShowCount, readBuffer(PassId::BufferA, false))};
    PassRunner runner;
    ASSERT_TRUE(runner.build(plan));
    ASSERT_TRUE(runner.resize(viewSize / 2, viewSize / 2));
    EXPECT_EQ(countAfter(runner, 7), 7);
    ASSERT_TRUE(runner.resize(viewSize, viewSize));
    EXPECT_EQ(countAfter(runner, 3, 7), 3);
    EXPECT_FALSE(runner.resize(1 << 20, 4)) << "beyond the driver's limit: refused, not crashed";
}

// GLSL Sandbox's backbuffer: the image pass reads its own last frame, kept in a float target with
// the alpha the shader wrote; the screen gets it opaque.
TEST_F(PassRunnerTest, TheImagePassReadsItsOwnPreviousFrameAndShowsOpaque)
{
    WallpaperPlan plan;
    plan.passes = {pass(PassId::Image, "uniform vec2 resolution;\nuniform sampler2D backbuffer;\n"
                                       "void main() {\n"
                                       "    vec4 last = texture2D(backbuffer, gl_FragCoord.xy / resolution);\n"
                                       "    gl_FragColor = vec4(last.r + 1.0 / 255.0, last.a + 2.0 / 255.0, 0.0, last.a);\n"
                                       "}\n")};
    plan.imageHasTarget = true;
    PassRunner runner;
    ASSERT_TRUE(runner.build(plan));
    ASSERT_TRUE(runner.resize(viewSize, viewSize));
    for (int i = 0; i < 20; ++i)
        runner.drawFrame(frameAt(i));
    const std::array<unsigned char, 4> p = readPixel(viewSize / 2, viewSize / 2);
    EXPECT_EQ(p[0], 20);
    EXPECT_EQ(p[1], 2) << "the alpha it keeps is its own: 0";
    EXPECT_EQ(p[3], 255);
}

TEST_F(PassRunnerTest, APassThatDoesNotBuildIsNamedAndNothingIsLeft)
{
    const int programs = cocos2d::backend::ProgramGL::liveProgramCount();
    WallpaperPlan plan;
    plan.passes = {pass(PassId::BufferA, kCount), pass(PassId::Image, "void mainImage(out vec4 o, in vec2 f) { o = 1; }")};
    PassRunner runner;
    EXPECT_FALSE(runner.build(plan));
    EXPECT_EQ(runner.failedPass(), 1);
    EXPECT_EQ(cocos2d::backend::ProgramGL::liveProgramCount(), programs) << "the pass that built is let go too";
    runner.drawFrame(frameAt(0));  // draws nothing, and does not crash
}

// Everything a wallpaper of four buffers and an image made goes with it, however often it is made.
// As in a switch, each is built before the last one goes: from the second round on its targets
// take the last one's pictures, which must start at 0 again.
TEST_F(PassRunnerTest, ASwitchFreesEveryProgramTargetTextureAndBuffer)
{
    using cocos2d::backend::RenderTarget;
    const int programs = cocos2d::backend::ProgramGL::liveProgramCount();
    const int targets = RenderTarget::liveTargetCount();
    const int textures = cocos2d::backend::Texture2D::liveTextureCount();
    const int buffers = cocos2d::backend::Buffer::liveBufferCount();
    WallpaperPlan plan;
    plan.passes = {pass(PassId::BufferA, kCount, readBuffer(PassId::BufferA, true)),
                   pass(PassId::BufferB, kCopy, readBuffer(PassId::BufferA, false)),
                   pass(PassId::BufferC, kCopy, readBuffer(PassId::BufferB, false)),
                   pass(PassId::BufferD, kCopy, readBuffer(PassId::BufferC, false)),
                   pass(PassId::Image, kShowCount, readBuffer(PassId::BufferD, false))};
    DecodedImage photo;
    photo.width = photo.height = 2;
    photo.rgba.assign(16, 200);
    plan.images.push_back(photo);
    plan.passes[4].channels[1].kind = ChannelSource::Kind::Image;
    plan.passes[4].channels[1].image = 0;
    std::unique_ptr<PassRunner> shown;
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<PassRunner> next(new PassRunner());
        ASSERT_TRUE(next->build(plan));
        shown = std::move(next);
        ASSERT_TRUE(shown->resize(viewSize, viewSize));
        EXPECT_EQ(countAfter(*shown, 2), 2) << "round " << round;
        EXPECT_EQ(RenderTarget::liveTargetCount(), targets + 4);
        EXPECT_EQ(RenderTarget::spareCount(), 0) << "round " << round << " took them all";
    }

    // A wallpaper that wants other sizes lets the pictures it did not take go.
    WallpaperPlan one;
    one.passes = {pass(PassId::BufferA, kCount, readBuffer(PassId::BufferA, true)),
                  pass(PassId::Image, kShowCount, readBuffer(PassId::BufferA, false))};
    std::unique_ptr<PassRunner> smaller(new PassRunner());
    ASSERT_TRUE(smaller->build(one));
    shown.reset();
    EXPECT_EQ(RenderTarget::spareCount(), 4);
    ASSERT_TRUE(smaller->resize(viewSize / 2, viewSize / 2));
    EXPECT_EQ(RenderTarget::spareCount(), 0);
    EXPECT_EQ(countAfter(*smaller, 3), 3);
    // With no target waiting, nothing is kept.
    smaller.reset();
    EXPECT_EQ(RenderTarget::spareCount(), 0);

    EXPECT_EQ(cocos2d::backend::ProgramGL::liveProgramCount(), programs);
    EXPECT_EQ(RenderTarget::liveTargetCount(), targets);
    EXPECT_EQ(cocos2d::backend::Texture2D::liveTextureCount(), textures);
    EXPECT_EQ(cocos2d::backend::Buffer::liveBufferCount(), buffers);
}

} // namespace
