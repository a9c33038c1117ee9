/*
 * Tests the rule that decides which monitors are hidden by the windows above them, with plain
 * rectangles and window records in place of a desktop. The main test is a table that runs window
 * sets against four monitor layouts and compares one flag per monitor. Two smaller tests check the
 * parts on their own: which monitor a rectangle belongs to, and how much of a monitor a set of
 * rectangles covers.
 */
#include <gtest/gtest.h>

#include "wallpaper/CoverageRule.h"

using coverage::ScreenRect;
using coverage::WindowInfo;
using coverage::WindowState;

namespace {

// Rectangles are left, top, right, bottom in desktop pixels, with right and bottom exclusive:
// {1920, 0, 3200, 1024} is 1280 x 1024.
const std::vector<ScreenRect> kOne = {{0, 0, 1920, 1080}};
// 1920 x 1080 primary with a 1280 x 1024 to its right.
const std::vector<ScreenRect> kPair = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
// A monitor left of the primary: negative coordinates.
const std::vector<ScreenRect> kLeft = {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}};
// Three monitors in an L: the top right of the bounding box is no monitor at all.
const std::vector<ScreenRect> kL = {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}, {1920, 1080, 3840, 2160}};

// The defaults describe an ordinary application window, one that counts towards coverage, so a
// case names only what differs.
WindowInfo window(ScreenRect rect, WindowState state = WindowState::Normal, const char* cls = "Notepad")
{
    WindowInfo w;
    w.rect = rect;
    w.state = state;
    w.className = cls;
    return w;
}

// Works on a copy. The plain function pointer accepts the table's lambdas because they capture
// nothing.
WindowInfo with(WindowInfo w, void (*change)(WindowInfo&))
{
    change(w);
    return w;
}

struct Case {
    const char* name;
    const std::vector<ScreenRect>* monitors;
    std::vector<WindowInfo> windows;
    bool locked;
    // One flag per monitor, in the order of the monitors list.
    std::vector<bool> hidden;
};

// A maximized window's rectangle reaches a few pixels past its monitor and stops at the taskbar.
const ScreenRect kMaximizedOnFirst{-8, -8, 1928, 1040};
// Eight pixels hang over onto the first monitor, yet only the second may be hidden by it.
const ScreenRect kMaximizedOnSecond{1912, -8, 3208, 992};

} // namespace

TEST(CoverageRule, HiddenMonitorsForWindowSetsAndLayouts)
{
    // Most windows that must be ignored are given the full size of the monitor, so only their flag
    // or class name can explain a false. The limit is tested from both sides: 1026 of 1080 rows is
    // exactly 95 %, 1015 is 94 %. Three equal windows 1000 wide cover 52 %, though their areas add
    // up to 156 %. Without the taskbar 1000 rows make 92.6 %; counting its 40 rows would give 96.3
    // % and hide the monitor.
    const std::vector<Case> cases = {
        {"empty desktop", &kPair, {}, false, {false, false}},
        {"locked session hides all", &kPair, {}, true, {true, true}},
        {"locked with nothing else", &kL, {window({0, 0, 10, 10})}, true, {true, true, true}},
        {"small window", &kOne, {window({100, 100, 900, 700})}, false, {false}},
        {"maximized on the first", &kPair, {window(kMaximizedOnFirst, WindowState::Maximized)}, false, {true, false}},
        {"maximized on the second", &kPair, {window(kMaximizedOnSecond, WindowState::Maximized)}, false, {false, true}},
        {"maximized, minimized", &kPair, {window(kMaximizedOnFirst, WindowState::Minimized)}, false, {false, false}},
        {"full-screen popup", &kOne, {window({0, 0, 1920, 1080}, WindowState::FullScreen)}, false, {true}},
        {"plain window the size of the monitor", &kPair, {window({1920, 0, 3200, 1024})}, false, {false, true}},
        {"window spanning both", &kPair, {window({0, 0, 3200, 1080})}, false, {true, true}},
        {"two halves make a whole", &kOne, {window({0, 0, 960, 1080}), window({960, 0, 1920, 1080})}, false, {true}},
        {"95 % is enough", &kOne, {window({0, 0, 1920, 1026})}, false, {true}},
        {"94 % is not", &kOne, {window({0, 0, 1920, 1015})}, false, {false}},
        {"overlaps are counted once", &kOne,
         {window({0, 0, 1000, 1080}), window({0, 0, 1000, 1080}), window({0, 0, 1000, 1080})}, false, {false}},
        {"a window off every monitor", &kOne, {window({3000, 0, 5000, 1080})}, false, {false}},
        {"invisible", &kOne, {with(window({0, 0, 1920, 1080}), [](WindowInfo& w) { w.visible = false; })}, false, {false}},
        {"cloaked", &kOne, {with(window({0, 0, 1920, 1080}), [](WindowInfo& w) { w.cloaked = true; })}, false, {false}},
        {"our own view and host", &kOne, {with(window({0, 0, 1920, 1080}), [](WindowInfo& w) { w.ownWindow = true; })},
         false, {false}},
        {"translucent layered", &kOne,
         {with(window({0, 0, 1920, 1080}), [](WindowInfo& w) { w.layered = true; w.alpha = 200; })}, false, {false}},
        {"colour-keyed layered", &kOne,
         {with(window({0, 0, 1920, 1080}), [](WindowInfo& w) { w.layered = true; w.colourKeyed = true; })}, false, {false}},
        {"opaque layered", &kOne, {with(window({0, 0, 1920, 1080}), [](WindowInfo& w) { w.layered = true; })}, false,
         {true}},
        {"shell desktop worker", &kOne, {window({0, 0, 1920, 1080}, WindowState::Normal, "WorkerW")}, false, {false}},
        {"program manager in lower case", &kOne, {window({0, 0, 1920, 1080}, WindowState::Normal, "progman")}, false,
         {false}},
        {"start menu surface", &kOne, {window({0, 0, 1920, 1080}, WindowState::FullScreen, "Windows.UI.Core.CoreWindow")},
         false, {false}},
        {"task view", &kPair, {window({0, 0, 3200, 1080}, WindowState::Maximized, "MultitaskingViewFrame")}, false,
         {false, false}},
        {"the taskbar does not count towards 95 %", &kOne,
         {window({0, 1040, 1920, 1080}, WindowState::Normal, "Shell_TrayWnd"), window({0, 0, 1920, 1000})}, false,
         {false}},
        {"left monitor at negative x, maximized", &kLeft, {window({-1288, -8, 8, 992}, WindowState::Maximized)}, false,
         {true, false}},
        {"left monitor, full-screen", &kLeft, {window({-1280, 0, 0, 1024}, WindowState::FullScreen)}, false,
         {true, false}},
        {"L layout, a window over the gap only", &kL, {window({1920, 0, 3840, 1080})}, false, {false, false, false}},
        {"L layout, whole bounding box", &kL, {window({0, 0, 3840, 2160})}, false, {true, true, true}},
        {"L layout, the corner monitor", &kL, {window({1920, 1080, 3840, 2160}, WindowState::FullScreen)}, false,
         {false, false, true}},
        {"L layout, maximized straddling picks its larger share", &kL,
         {window({1000, 1080, 3840, 2160}, WindowState::Maximized)}, false, {false, false, true}},
    };
    // The case name is printed on failure, as the compared flags alone would not tell which row
    // failed.
    for (const Case& c : cases) {
        EXPECT_EQ(coverage::hiddenMonitors(*c.monitors, c.windows, c.locked), c.hidden) << c.name;
    }
}

TEST(CoverageRule, HomeMonitorIsLargestOverlapThenNearest)
{
    EXPECT_EQ(coverage::homeMonitor({1800, 0, 2100, 100}, kPair), 1);   // 180 px on the second, 120 on the first
    // Moved 100 px to the left, the same rectangle has 220 px on the first monitor and 80 on the
    // second.
    EXPECT_EQ(coverage::homeMonitor({1700, 0, 2000, 100}, kPair), 0);
    // With no overlap the distance decides: 1620 px to the left monitor, 2900 to the primary.
    EXPECT_EQ(coverage::homeMonitor({-3000, 0, -2900, 10}, kLeft), 0);  // off-screen to the left
    // The first monitor's right edge is 1080 px away, so the corner one wins by 100 px.
    EXPECT_EQ(coverage::homeMonitor({3000, 0, 3100, 100}, kL), 2);     // in the gap: 980 px above the corner one
    // With no monitors there is no index to give, so callers must be ready for -1.
    EXPECT_EQ(coverage::homeMonitor({0, 0, 1, 1}, {}), -1);
}

TEST(CoverageRule, CoveredAreaIsTheUnionInsideTheBounds)
{
    const ScreenRect monitor{0, 0, 100, 100};
    EXPECT_EQ(coverage::coveredArea(monitor, {}), 0);
    // Only the quarter inside the bounds counts: 50 * 50.
    EXPECT_EQ(coverage::coveredArea(monitor, {{-50, -50, 50, 50}}), 2500);
    // Each rectangle is 6000 and the shared strip, 20 * 100, is counted once: 12000 - 2000.
    EXPECT_EQ(coverage::coveredArea(monitor, {{0, 0, 60, 100}, {40, 0, 100, 100}}), 10000);
    // Two squares touching at a corner give the sum of their areas, not the 10000 of their
    // bounding box.
    EXPECT_EQ(coverage::coveredArea(monitor, {{0, 0, 50, 50}, {50, 50, 100, 100}}), 5000);
    EXPECT_EQ(coverage::coveredArea(monitor, {{200, 200, 300, 300}}), 0);
}
