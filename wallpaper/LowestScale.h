#pragma once

#include <string>

// How low a wallpaper's render scale may go and the wallpaper still look as it does at full
// size, as its text says with a comment line of its own:
//
//     // @lowest-scale 0.5
//
// Soft pictures (clouds, bubbles) keep their look far down; fine detail (a fractal's filaments)
// blurs soon, and a file says so with a higher number. A file without the line gets
// kDefaultLowestScale, which keeps the picture of a file that was never measured.
// bench/scale_quality.sh measures it: the lowest scale at which the file's pictures at several
// clocks stay within SSIM 0.98 and 0.5 % of pixels off its full-size ones.
struct LowestScale {
    static constexpr float kDefaultLowestScale = 0.7f;

    bool declared = false;
    bool valid = false;                // one number above 0 and at most 1
    float scale = kDefaultLowestScale; // as declared when valid, else the default
    int line = 0;                      // 1-based line of the directive, 0 when there is none
};

LowestScale findLowestScale(const std::string& source);
