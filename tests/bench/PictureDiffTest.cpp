#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bench/PictureDiff.h"

namespace {

using bench::Picture;
using bench::PictureDiff;

// A 32 x 32 picture, each pixel's R, G, B given by `colour(x, y, channel)`.
Picture make(const std::function<int(int, int, int)>& colour)
{
    Picture p;
    p.width = 32;
    p.height = 32;
    p.rgb.resize(32 * 32 * 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c)
                p.rgb[(y * 32 + x) * 3 + c] = static_cast<unsigned char>(colour(x, y, c));
    return p;
}

struct DiffCase {
    const char* what;
    std::function<int(int, int, int)> a, b;
    double ssim;       // expected, to 1e-4
    double shareOff;   // expected, exactly
    int largestOff;
    bool same;
};

// The figures that decide whether a cheaper way of drawing a wallpaper may replace the full one:
// each case's expected SSIM comes from a plain per-window computation of the formula (no sums
// table), so a wrong constant, window or covariance shows; the share off counts "more than 24"
// in any one channel.
TEST(PictureDiff, JudgesPairsOfPictures)
{
    const auto ramp = [](int x, int y, int c) { return (x * 5 + y * 3 + c * 20) % 256; };
    const auto grey = [](int v) { return [v](int, int, int) { return v; }; };
    const auto checker = [](int x, int y, int) { return (x + y) % 2 ? 255 : 0; };
    const DiffCase cases[] = {
        {"identical", ramp, ramp, 1.0, 0.0, 0, true},
        // Flat 100 against flat 110: only the mean term, (2 * 100 * 110 + C1) / (100^2 + 110^2 + C1)
        // with C1 = (0.01 * 255)^2; every channel 10 apart, none more than 24.
        {"flat, 10 levels brighter", grey(100), grey(110), 0.995476, 0.0, 10, true},
        // A checkerboard against its inverse: same means and variances, covariance the negative
        // of the variance, so the structure term is (C2 - 2 var) / (C2 + 2 var) in every window.
        {"checkerboard against its inverse", checker, [checker](int x, int y, int c) { return 255 - checker(x, y, c); },
         -0.996463, 1.0, 255, false},
        // Green exactly 24 off everywhere is not "more than 24"; 25 off in a quarter is.
        {"green 24 off", grey(128), [](int, int, int c) { return c == 1 ? 152 : 128; }, 0.994574, 0.0, 24, true},
        {"blue 25 off in one quarter", grey(128),
         [](int x, int y, int c) { return c == 2 && x < 16 && y < 16 ? 153 : 128; }, 0.993130, 0.25, 25, false},
    };
    for (const DiffCase& c : cases) {
        const PictureDiff diff = bench::comparePictures(make(c.a), make(c.b));
        EXPECT_NEAR(diff.ssim, c.ssim, 1e-4) << c.what;
        EXPECT_DOUBLE_EQ(diff.shareOff, c.shareOff) << c.what;
        EXPECT_EQ(diff.largestOff, c.largestOff) << c.what;
        EXPECT_EQ(bench::looksTheSame(diff), c.same) << c.what;
    }
}

} // namespace
