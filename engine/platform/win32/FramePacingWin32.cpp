#include <windows.h>
#include <mmsystem.h>

#include "platform/FramePacing.h"

namespace cocos2d {

namespace platform {

void beginFramePacing()
{
    // 1 ms timer resolution: without it Sleep rounds to 15.6 ms and 60 Hz becomes 32 or 64 Hz.
    timeBeginPeriod(1);
}

void endFramePacing()
{
    timeEndPeriod(1);
}

void sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto remaining = deadline - std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
    // Sleep(0) only yields; the run loop's deadline grid absorbs the sub-millisecond rest.
    Sleep(ms > 0 ? static_cast<DWORD>(ms) : 1);
}

} // namespace platform

} // namespace cocos2d
