/*
 * Scores two pictures in two passes, one over the raw channels for the pixels that are off and one
 * over luminance for the mean SSIM. The second pass fills five summed-area tables (both
 * luminances, their squares and their product), so a window costs the same whatever its size. The
 * resulting figures go to looksTheSame for a verdict, while differenceMap repeats the per-pixel
 * test to paint it. stb_image and stb_image_write handle the PNG files, and their implementations
 * are compiled here.
 */
#include "PictureDiff.h"

#include <algorithm>
#include <cstdlib>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace bench {

namespace {

std::vector<double> luminance(const Picture& p)
{
    std::vector<double> y(static_cast<std::size_t>(p.width) * p.height);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = 0.299 * p.rgb[3 * i] + 0.587 * p.rgb[3 * i + 1] + 0.114 * p.rgb[3 * i + 2];
    return y;
}

// Summed-area table with a zero row and column in front: every window's sums in four reads.
// Doubles hold the sums of squares of a 4K picture (about 5e11) exactly enough.
struct Integral {
    int stride;
    std::vector<double> sum;

    Integral(int width, int height) : stride(width + 1), sum(static_cast<std::size_t>(width + 1) * (height + 1), 0.0) {}

    double& at(int x, int y) { return sum[static_cast<std::size_t>(y) * stride + x]; }
    double box(int x, int y, int n) const
    {
        const auto v = [&](int i, int j) { return sum[static_cast<std::size_t>(j) * stride + i]; };
        // The two strips outside the window are subtracted, and the corner they share is added
        // back. For n = 8 at (0, 0) only v(8, 8) counts: the other three reads hit the zero row or
        // column.
        return v(x + n, y + n) - v(x, y + n) - v(x + n, y) + v(x, y);
    }
};

} // namespace

PictureDiff comparePictures(const Picture& a, const Picture& b, int levels, int window)
{
    PictureDiff diff;
    const int w = a.width, h = a.height;
    const std::size_t pixels = static_cast<std::size_t>(w) * h;

    std::size_t off = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        int largest = 0;
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(a.rgb[3 * i + c]) - int(b.rgb[3 * i + c])));
        // A pixel counts once, by its worst channel, and the test is strict: with levels 24 a
        // difference of 24 passes and 25 is off.
        off += largest > levels ? 1 : 0;
        diff.largestOff = std::max(diff.largestOff, largest);
    }
    diff.shareOff = pixels ? static_cast<double>(off) / static_cast<double>(pixels) : 0.0;

    // No window fits, so ssim keeps its initial 1.0 and only the pixel figures are filled in.
    if (w < window || h < window)
        return diff;
    const std::vector<double> ya = luminance(a), yb = luminance(b);
    Integral sa(w, h), sb(w, h), saa(w, h), sbb(w, h), sab(w, h);
    for (int y = 0; y < h; ++y) {
        double ra = 0, rb = 0, raa = 0, rbb = 0, rab = 0;
        for (int x = 0; x < w; ++x) {
            const double pa = ya[static_cast<std::size_t>(y) * w + x], pb = yb[static_cast<std::size_t>(y) * w + x];
            ra += pa; rb += pb; raa += pa * pa; rbb += pb * pb; rab += pa * pb;
            // The running sum of this row plus the cell above gives the whole rectangle from the
            // origin, so rows must be filled top to bottom.
            sa.at(x + 1, y + 1) = sa.at(x + 1, y) + ra;
            sb.at(x + 1, y + 1) = sb.at(x + 1, y) + rb;
            saa.at(x + 1, y + 1) = saa.at(x + 1, y) + raa;
            sbb.at(x + 1, y + 1) = sbb.at(x + 1, y) + rbb;
            sab.at(x + 1, y + 1) = sab.at(x + 1, y) + rab;
        }
    }

    // These keep the quotient finite where means and variances are zero: two black windows give c1
    // * c2 / (c1 * c2) = 1.
    const double c1 = (0.01 * 255.0) * (0.01 * 255.0), c2 = (0.03 * 255.0) * (0.03 * 255.0);
    const double n = static_cast<double>(window) * window;
    double total = 0.0;
    for (int y = 0; y + window <= h; ++y) {
        for (int x = 0; x + window <= w; ++x) {
            const double ma = sa.box(x, y, window) / n, mb = sb.box(x, y, window) / n;
            // Sample (co)variances: the form most SSIM implementations use by default.
            const double va = (saa.box(x, y, window) - n * ma * ma) / (n - 1.0);
            // Dividing by n - 1 needs a window of at least 2.
            const double vb = (sbb.box(x, y, window) - n * mb * mb) / (n - 1.0);
            const double cab = (sab.box(x, y, window) - n * ma * mb) / (n - 1.0);
            total += ((2.0 * ma * mb + c1) * (2.0 * cab + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
        }
    }
    // Divides by the number of placements: a 10 x 9 picture with window 8 has 3 * 2 = 6.
    diff.ssim = total / (static_cast<double>(w - window + 1) * (h - window + 1));
    return diff;
}

bool looksTheSame(const PictureDiff& diff)
{
    return diff.ssim >= kSameSsim && diff.shareOff <= kSameShareOff;
}

bool readPicture(const std::string& path, Picture& picture, std::string& error)
{
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (!data) {
        error = stbi_failure_reason();
        return false;
    }
    // The pixels are copied into the vector, so stb's buffer can be freed at once.
    picture.rgb.assign(data, data + static_cast<std::size_t>(picture.width) * picture.height * 3);
    stbi_image_free(data);
    return true;
}

Picture differenceMap(const Picture& a, const Picture& b, int levels)
{
    Picture map;
    map.width = a.width;
    map.height = a.height;
    map.rgb.resize(a.rgb.size());
    // Sizes come from a alone, so b must hold at least as many bytes.
    for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        int largest = 0;
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
        // A difference of 10 gives grey 40; from 64 up the product is clamped to 255 to fit a
        // byte.
        const unsigned char grey = static_cast<unsigned char>(std::min(largest * 4, 255));
        const bool off = largest > levels;
        map.rgb[i] = off ? 255 : grey;
        map.rgb[i + 1] = off ? 0 : grey;
        map.rgb[i + 2] = off ? 0 : grey;
    }
    return map;
}

bool writePicture(const std::string& path, const Picture& picture)
{
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

} // namespace bench
