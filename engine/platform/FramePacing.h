#pragma once

#include <chrono>

namespace cocos2d {

namespace platform {
// Sleeps until deadline without spinning. Windows' default 15.6 ms timer is too coarse for 60 Hz
// pacing, so the Windows side raises the timer resolution for the life of the run loop.
void sleepUntil(std::chrono::steady_clock::time_point deadline);
void beginFramePacing();
void endFramePacing();
} // namespace platform

} // namespace cocos2d
