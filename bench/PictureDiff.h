#pragma once

// How far two pictures of the same size are from looking the same: the structural similarity
// (SSIM) of their luminance and the share of pixels that are visibly off. Used to judge a cheaper
// way of drawing a wallpaper (a rewritten shader, a lower render scale) against the full one.

#include <string>
#include <vector>

namespace bench {

// 8-bit RGB, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

struct PictureDiff {
    double ssim = 1.0;       // mean SSIM of luminance over every window x window placement
    double shareOff = 0.0;   // share of pixels with any of R, G, B more than `levels` apart
    int largestOff = 0;      // the largest difference of one channel anywhere
};

// The goal for "looks the same": SSIM 0.98 or more and at most 0.5 % of pixels more than 24
// levels off.
constexpr double kSameSsim = 0.98;
constexpr double kSameShareOff = 0.005;
constexpr int kSameLevels = 24;

// Luminance 0.299 R + 0.587 G + 0.114 B; SSIM with the usual constants (K1 0.01, K2 0.03, range
// 255) and sample (co)variances over square windows moved one pixel at a time. The pictures must
// have the same size, at least window x window.
PictureDiff comparePictures(const Picture& a, const Picture& b, int levels = kSameLevels, int window = 8);

bool looksTheSame(const PictureDiff& diff);

// Reads a PNG (any channel count; alpha is dropped). False, with a reason, if it cannot.
bool readPicture(const std::string& path, Picture& picture, std::string& error);

// A picture of where a and b differ: grey for the largest channel difference, times four, and
// red where it is more than `levels`.
Picture differenceMap(const Picture& a, const Picture& b, int levels = kSameLevels);

bool writePicture(const std::string& path, const Picture& picture);

} // namespace bench
