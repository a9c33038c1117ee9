/*
 * Pins the matrix conventions that drawing code relies on: the order of a product, the element
 * layout, the range of the orthographic projection and the contract of inverse().
 */
#include <gtest/gtest.h>

#include "math/Mat4.h"

using cocos2d::Mat4;
using cocos2d::Vec2;

TEST(Mat4, ProductAppliesTheRightOperandFirst)
{
    const Mat4 move = Mat4::translation(10.0f, 20.0f, 0.0f);
    const Mat4 grow = Mat4::scale(2.0f, 3.0f, 1.0f);
    // Scaling first gives (2, 3), then moving gives (12, 23). The other order moves to (11, 21)
    // and scales to (22, 63). Small whole numbers are exact in a float, so plain equality works.
    EXPECT_EQ((move * grow).transformPoint(Vec2(1.0f, 1.0f)), Vec2(12.0f, 23.0f));
    EXPECT_EQ((grow * move).transformPoint(Vec2(1.0f, 1.0f)), Vec2(22.0f, 63.0f));
    EXPECT_EQ(Mat4::IDENTITY * move, move);
}

TEST(Mat4, IsStoredColumnMajor)
{
    const Mat4 move = Mat4::translation(7.0f, 8.0f, 9.0f);
    EXPECT_EQ(move.m[12], 7.0f);
    EXPECT_EQ(move.m[13], 8.0f);
    EXPECT_EQ(move.m[14], 9.0f);
}

TEST(Mat4, OrthographicMapsTheDesignRectangleOntoClipSpace)
{
    const Mat4 p = Mat4::orthographic(0.0f, 569.0f, 0.0f, 320.0f, -1024.0f, 1024.0f);
    const Vec2 corners[][2] = {{Vec2(0, 0), Vec2(-1, -1)}, {Vec2(569, 320), Vec2(1, 1)}, {Vec2(284.5f, 160), Vec2(0, 0)}};
    for (const auto& c : corners) {
        const Vec2 clip = p.transformPoint(c[0]);
        EXPECT_NEAR(clip.x, c[1].x, 1e-6f);
        EXPECT_NEAR(clip.y, c[1].y, 1e-6f);
    }
    // Elements 3 and 15 lie in the bottom row; with 0 and 1 there, x does not change w.
    EXPECT_EQ(p.m[3], 0.0f);
    EXPECT_EQ(p.m[15], 1.0f);
}

TEST(Mat4, InverseUndoesATransformAndRefusesSingularMatrices)
{
    const Mat4 t = Mat4::translation(-3.0f, 5.0f, 1.0f) * Mat4::scale(2.0f, 4.0f, 1.0f);
    Mat4 inv;
    ASSERT_TRUE(t.inverse(inv));
    const Vec2 back = (inv * t).transformPoint(Vec2(11.0f, -7.0f));
    EXPECT_NEAR(back.x, 11.0f, 1e-5f);
    EXPECT_NEAR(back.y, -7.0f, 1e-5f);

    // Filled with a recognisable value, because a refused inverse must leave its output as it was.
    Mat4 untouched = Mat4::translation(1, 2, 3);
    EXPECT_FALSE(Mat4::scale(0.0f, 1.0f, 1.0f).inverse(untouched));
    EXPECT_EQ(untouched, Mat4::translation(1, 2, 3));
}
