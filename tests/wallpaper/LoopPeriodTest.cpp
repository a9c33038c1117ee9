/*
 * Tests the comment directives a shader file can carry, one for the length of its loop and one for
 * its lowest scale, and then the clock that uses the first. The parsers are run on short texts in
 * tables, which separate a missing directive from one whose value is no use. The clock tests load
 * a node from a file and call update directly with chosen steps, so no frame loop or real time is
 * involved.
 */
#include <gtest/gtest.h>

#include <string>

#include "StubView.h"
#include "base/AutoreleasePool.h"
#include "wallpaper/LoopPeriod.h"
#include "wallpaper/LowestScale.h"
#include "wallpaper/ShaderNode.h"

namespace {

struct DirectiveCase {
    const char* text;
    bool declared;
    double seconds;
    // Counted from 1; 0 means no directive was found.
    int line;
};

TEST(LoopPeriod, ReadsTheFirstDirectiveLineOnly)
{
    // The whole rest of the line must be one finite number above 0: a unit, a second number, inf
    // or nan leaves the seconds at 0 while the line still counts as declared. The comment must
    // start its line and the word must match in full, so @periodic is passed over.
    const DirectiveCase cases[] = {
        {"// @period 2400\nvoid main() {}\n", true, 2400.0, 1},
        {"uniform float iTime;\r\n  //   @period   12.5  \r\nvoid main() {}\r\n", true, 12.5, 2},
        {"\t//\t@period\t900", true, 900.0, 1},
        {"// @period 60\n// @period 90\n", true, 60.0, 1},
        // Declared, but without a number the plain clock stays.
        {"// @period\n", true, 0.0, 1},
        {"// @period 0\n", true, 0.0, 1},
        {"// @period -60\n", true, 0.0, 1},
        {"// @period 60s\n", true, 0.0, 1},
        {"// @period 60 120\n", true, 0.0, 1},
        {"// @period inf\n", true, 0.0, 1},
        {"// @period nan\n", true, 0.0, 1},
        // Not a directive at all.
        {"", false, 0.0, 0},
        {"void main() {} // @period 60\n", false, 0.0, 0},
        {"/* @period 60 */\n", false, 0.0, 0},
        {"// @periodic 60\n", false, 0.0, 0},
        {"// the @period 60\n", false, 0.0, 0},
    };
    for (const DirectiveCase& c : cases) {
        const LoopPeriod period = findLoopPeriod(c.text);
        EXPECT_EQ(period.declared, c.declared) << c.text;
        EXPECT_EQ(period.seconds, c.seconds) << c.text;
        EXPECT_EQ(period.valid(), c.seconds > 0.0) << c.text;
        EXPECT_EQ(period.line, c.line) << c.text;
    }
}

TEST(LowestScale, ReadsTheFirstDirectiveLineAndOnlyAScaleAbove0AtMost1)
{
    struct Case {
        const char* text;
        bool declared;
        bool valid;
        float scale;
    };
    // A missing or unusable value falls back to this default, so scale can be read without looking
    // at valid first.
    const float kDefault = LowestScale::kDefaultLowestScale;
    // The first row shows that another directive above does not get in the way. The range includes
    // 1 and excludes 0.
    const Case cases[] = {
        {"// @period 2400\n// @lowest-scale 0.4\nvoid main() {}\n", true, true, 0.4f},
        {"  //  @lowest-scale   1  \r\n", true, true, 1.0f},
        {"// @lowest-scale 0.5\n// @lowest-scale 0.9\n", true, true, 0.5f},
        {"// @lowest-scale 0\n", true, false, kDefault},
        {"// @lowest-scale 1.5\n", true, false, kDefault},
        {"// @lowest-scale half\n", true, false, kDefault},
        {"// @lowest-scale\n", true, false, kDefault},
        {"// @lowest-scales 0.5\n", false, false, kDefault},
        {"void main() {} // @lowest-scale 0.5\n", false, false, kDefault},
        {"", false, false, kDefault},
    };
    for (const Case& c : cases) {
        const LowestScale lowest = findLowestScale(c.text);
        EXPECT_EQ(lowest.declared, c.declared) << c.text;
        EXPECT_EQ(lowest.valid, c.valid) << c.text;
        EXPECT_EQ(lowest.scale, c.scale) << c.text;
    }
}

// Without a GPU the node has no program, but it reads its file and keeps its clock all the same.
class LoopingClock : public ::testing::Test {
protected:
    void SetUp() override { installStubView(); }
    // A test that never called load has no node to release. The node goes before the Director is
    // reset.
    void TearDown() override
    {
        if (node)
            node->release();
        resetDirector();
    }
    void load(const char* relativePath)
    {
        // The node arrives autoreleased; retaining it before the pool is emptied leaves the test's
        // reference, which TearDown gives back. Call it once per test, since a second call would
        // overwrite the pointer without a release.
        node = ShaderNode::fromShaderFiles("", relativePath);
        node->retain();
        cocos2d::AutoreleasePool::getInstance()->clear();
    }
    ShaderNode* node = nullptr;
};

TEST_F(LoopingClock, HandsTheShaderItsClockModuloThePeriodForGood)
{
    load("Shaders/Solid_Bubbles.fsh");
    // The numbers below depend on this period, so the test stops here if the file declares
    // another.
    ASSERT_EQ(node->getLoopPeriod(), 2400.0) << "the file's own // @period line";

    node->update(2399.5f);
    EXPECT_EQ(node->getElapsed(), 2399.5f);
    // 2399.5 + 0.75 = 2400.25, which leaves 0.25. These values are exact in binary, so they can be
    // compared without a tolerance.
    node->update(0.75f);
    EXPECT_EQ(node->getElapsed(), 0.25f) << "wrapped past the period";

    // A year of frames goes by in one step; the shader's clock still has fine steps after it.
    node->update(365.0f * 24 * 3600);
    // The year is 31,536,000 s, a size at which neighbouring floats are 2 s apart: a sum kept
    // there in a float would lose a step of 1/60 s.
    const float before = node->getElapsed();
    EXPECT_LT(before, 2400.0f);
    node->update(1.0f / 60.0f);
    EXPECT_NEAR(node->getElapsed() - before, 1.0 / 60.0, 1e-4);
}

TEST_F(LoopingClock, AFileWithoutAPeriodGetsThePlainClock)
{
    // A missing file still yields a node, with period 0, and its clock runs on without wrapping.
    load("Shaders/No_Such_Wallpaper.fsh");
    EXPECT_EQ(node->getLoopPeriod(), 0.0);
    node->update(100000.0f);
    EXPECT_EQ(node->getElapsed(), 100000.0f);
}

} // namespace
