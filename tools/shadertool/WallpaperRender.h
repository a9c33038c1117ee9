#pragma once

// render and bench for wallpapers in the other dialects and for wallpaper folders: the frames are
// drawn by the wallpaper's own PassRunner, the inputs written by its InputBindings, and only the
// clock is the tool's: fixed, so that a picture can be drawn again exactly.

#include <ctime>
#include <string>
#include <vector>

#include "math/Vec2.h"
#include "shadertool/Cost.h"
#include "wallpaper/FrameInputs.h"
#include "wallpaper/WallpaperPlan.h"

namespace shadertool {

class OffscreenView;

// The clock of a rendered picture: `frames` frames of the wallpaper's 1/60 s, the last one at
// `time` seconds after the wallpaper was chosen; the date at time 0 is `start`. With a click, the
// left button went down at `mouse` (design points) before the first frame and is still held.
struct FixedClock {
    double time = 0.0;
    long frames = 1;
    std::time_t start = 0;
    bool click = false;
    cocos2d::Vec2 mouse;
    double period = 0.0;  // the file's loop period; 0 for none
};

constexpr double kFrameSeconds = 1.0 / 60.0;

// Frames a picture at `time` needs: every frame from 0 when a pass keeps a picture from frame to
// frame (a buffer, a backbuffer), else just the one.
long framesNeeded(const WallpaperPlan& plan, double time);

FrameInputs frameOf(const FixedClock& clock, long index, const cocos2d::Size& pixels, const cocos2d::Size& design);

// Draws every frame of clock on view and gives the last one (RGBA, bottom row first).
bool renderWallpaper(const WallpaperPlan& plan, OffscreenView& view, const cocos2d::Size& design,
                     const FixedClock& clock, std::vector<unsigned char>& pixels, std::string& error);

// Frame times of the wallpaper and of a solid colour, both drawn by a PassRunner, in alternating blocks.
bool measureWallpaperCost(const WallpaperPlan& plan, OffscreenView& view, const cocos2d::Size& design, int frames,
                          Cost& cost, std::string& error);

} // namespace shadertool
