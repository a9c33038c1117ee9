/*
 * Turns a start time and elapsed seconds into a local date, keeping the fraction of a second.
 */
#include "wallpaper/FrameInputs.h"

#include <cmath>

CalendarDate localDate(std::time_t start, double seconds)
{
    CalendarDate date;
    // Floor keeps the fraction from 0 up to 1: -0.25 splits into -1 and 0.75.
    const double whole = std::floor(seconds);
    const std::time_t when = start + static_cast<std::time_t>(whole);
    const std::tm* local = std::localtime(&when);
    if (!local)
        return date;
    date.year = local->tm_year + 1900;
    date.month = local->tm_mon;
    date.day = local->tm_mday;
    date.seconds = local->tm_hour * 3600.0 + local->tm_min * 60.0 + local->tm_sec + (seconds - whole);
    return date;
}
