// Whether two pictures of the same size look the same: the SSIM of their luminance over 8x8
// windows and the share of pixels more than 24 levels off in any of R, G and B. The goal is SSIM
// 0.98 or more and at most 0.5 % of pixels off. Used on `nimbo-shader render` pictures of a
// wallpaper drawn two ways (a cheaper shader, a lower render scale) at the same clock.
//
//   picture_diff A.png B.png [--levels N] [--window N] [--map DIFF.png]
//
// Prints one line; exit status 0 when the two look the same, 1 when they do not, 2 for a usage
// error or a picture that cannot be read or does not match the other's size.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PictureDiff.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: picture_diff A.png B.png [--levels N] [--window N] [--map DIFF.png]\n"
                 "  SSIM of luminance over NxN windows (default 8) and the share of pixels with a channel\n"
                 "  more than N levels apart (default 24); --map writes where they differ (grey x4, red: off).\n"
                 "  exit 0: SSIM >= 0.98 and at most 0.5 %% off; 1: not; 2: usage or picture error\n");
    return 2;
}

bool parseCount(const char* text, int low, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < low || v > 255)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string paths[2], mapPath;
    int count = 0, levels = bench::kSameLevels, window = 8;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--levels") == 0 && hasValue) {
            if (!parseCount(argv[++i], 0, levels))
                return usage();
        } else if (std::strcmp(argv[i], "--window") == 0 && hasValue) {
            if (!parseCount(argv[++i], 2, window))
                return usage();
        } else if (std::strcmp(argv[i], "--map") == 0 && hasValue) {
            mapPath = argv[++i];
        } else if (argv[i][0] != '-' && count < 2) {
            paths[count++] = argv[i];
        } else {
            return usage();
        }
    }
    if (count != 2)
        return usage();

    bench::Picture pictures[2];
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (!bench::readPicture(paths[k], pictures[k], error)) {
            std::fprintf(stderr, "picture_diff: %s: %s\n", paths[k].c_str(), error.c_str());
            return 2;
        }
    }
    const bench::Picture& a = pictures[0];
    const bench::Picture& b = pictures[1];
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "picture_diff: %s is %dx%d, %s is %dx%d\n", paths[0].c_str(), a.width, a.height,
                     paths[1].c_str(), b.width, b.height);
        return 2;
    }
    if (a.width < window || a.height < window) {
        std::fprintf(stderr, "picture_diff: pictures of %dx%d are smaller than one %dx%d window\n", a.width, a.height,
                     window, window);
        return 2;
    }

    const bench::PictureDiff diff = bench::comparePictures(a, b, levels, window);
    if (!mapPath.empty() && !bench::writePicture(mapPath, bench::differenceMap(a, b, levels))) {
        std::fprintf(stderr, "picture_diff: cannot write %s\n", mapPath.c_str());
        return 2;
    }
    const bool same = bench::looksTheSame(diff);
    std::printf("%s %s %dx%d: SSIM %.5f, %.3f %% of pixels more than %d levels off (largest %d): %s\n",
                paths[0].c_str(), paths[1].c_str(), a.width, a.height, diff.ssim, 100.0 * diff.shareOff, levels,
                diff.largestOff, same ? "the same" : "different");
    return same ? 0 : 1;
}
