// The values a frame gives each dialect's inputs: sizes, pointer, clock and date.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "wallpaper/InputBindings.h"

namespace {

// A 1920 x 1080 view: 569 x 320 design points, as the fixed-height policy makes it.
FrameInputs frame()
{
    // Round numbers for checking by hand: the pointer is the exact centre of the design size, and
    // a time of 2 s divides evenly.
    FrameInputs f;
    f.pixels = cocos2d::Size(1920.0f, 1080.0f);
    f.design = cocos2d::Size(569.0f, 320.0f);
    f.pointer.position = cocos2d::Vec2(284.5f, 160.0f);
    f.time = 2.0f;
    f.frame = 120;
    return f;
}

std::vector<double> valueOf(InputValue value, const FrameInputs& f)
{
    // inputValue fills the front of the array and returns how many components it wrote; 16 is the
    // most this helper can take.
    double out[16];
    const int n = inputValue(value, f, out);
    return std::vector<double>(out, out + n);
}

void expectValues(const std::vector<double>& got, const std::vector<double>& want, const char* what)
{
    // A size mismatch ends this helper before the loop could index past the shorter vector. It
    // does not end the calling test, so later checks still run.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3) << what << " component " << i;
}

TEST(InputValues, SizesAndClock)
{
    const FrameInputs f = frame();
    expectValues(valueOf(InputValue::PixelSize3, f), {1920, 1080, 1}, "iResolution: z is 1");
    expectValues(valueOf(InputValue::PixelSize, f), {1920, 1080}, "u_resolution");
    expectValues(valueOf(InputValue::CentreDesign, f), {284.5, 160}, "center");
    expectValues(valueOf(InputValue::SurfaceSize, f), {1920.0 / 1080.0, 1}, "surfaceSize");
    // Half of surfaceSize: the height spans 0.5 and the width follows the aspect ratio, about
    // 0.889.
    expectValues(valueOf(InputValue::SurfaceScale, f), {960.0 / 1080.0, 0.5}, "surfacePosition's scale");
    expectValues(valueOf(InputValue::Time, f), {2}, "time");
    expectValues(valueOf(InputValue::FrameIndex, f), {120}, "iFrame");
    // At 2 s the first three are the time over 8, 4 and 2; only the last is a sine.
    expectValues(valueOf(InputValue::SinTime, f), {0.25, 0.5, 1, std::sin(2.0)}, "u_SinTime");
    expectValues(valueOf(InputValue::SampleRate, f), {44100}, "iSampleRate");
}

struct PointerCase {
    const char* name;
    bool everPressed, down, pressedThisFrame;
    // x and y are the current position, z and w the place of the press, with signs that carry the
    // button state.
    std::vector<double> shadertoy;  // iMouse, pixels
    std::vector<double> unit;       // GLSL Sandbox's mouse
    std::vector<double> pixels;     // u_mouse
};

class Pointer : public ::testing::TestWithParam<PointerCase> {};

TEST_P(Pointer, EachDialectGetsItsOwnMeaning)
{
    FrameInputs f = frame();
    const PointerCase& c = GetParam();
    // Pressed at a quarter across, dragged to the middle.
    f.pointer.pressedAt = cocos2d::Vec2(569.0f / 4.0f, 80.0f);
    // From design points to pixels: the press at (142.25, 80) becomes (480, 270), and the drag to
    // (284.5, 240) becomes (960, 810), or (0.5, 0.75) as a fraction. Without a press the pointer
    // stays at the centre from frame().
    if (c.everPressed)
        f.pointer.position = cocos2d::Vec2(284.5f, 240.0f);
    f.pointer.everPressed = c.everPressed;
    f.pointer.down = c.down;
    f.pointer.pressedThisFrame = c.pressedThisFrame;
    expectValues(valueOf(InputValue::MouseShadertoy, f), c.shadertoy, "iMouse");
    expectValues(valueOf(InputValue::MouseUnit, f), c.unit, "mouse");
    expectValues(valueOf(InputValue::MousePixels, f), c.pixels, "u_mouse");
}

// z is positive while the button is down, w only in the frame of the press, so Held gives 480,
// -270 and Released makes both negative. The names become part of the test names, where GoogleTest
// allows no spaces.
INSTANTIATE_TEST_SUITE_P(
    States, Pointer,
    ::testing::Values(
        // Shadertoy's iMouse is all zero until the first press; the others start at the centre.
        PointerCase{"NeverPressed", false, false, false, {0, 0, 0, 0}, {0.5, 0.5}, {960, 540}},
        PointerCase{"TheFrameOfThePress", true, true, true, {960, 810, 480, 270}, {0.5, 0.75}, {960, 810}},
        PointerCase{"Held", true, true, false, {960, 810, 480, -270}, {0.5, 0.75}, {960, 810}},
        PointerCase{"Released", true, false, false, {960, 810, -480, -270}, {0.5, 0.75}, {960, 810}}),
    [](const ::testing::TestParamInfo<PointerCase>& info) { return std::string(info.param.name); });

TEST(InputValues, TheDateCountsMonthsFromZeroAndSecondsFromMidnight)
{
    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 15;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 30;
    // A negative value lets mktime work out daylight saving itself. It reads the fields as local
    // time, matching localDate.
    tm.tm_isdst = -1;
    const std::time_t start = std::mktime(&tm);
    FrameInputs f = frame();
    // The second argument is seconds since start, fraction included: 30 + 10.25 gives 40.25 s past
    // 23:59.
    f.date = localDate(start, 10.25);
    expectValues(valueOf(InputValue::Date, f), {2025, 0, 15, 23 * 3600 + 59 * 60 + 40.25}, "15 January, 23:59:40.25");
    // 45 s after 23:59:30 is 00:00:15, so the day moves on and the seconds start again at 15.
    f.date = localDate(start, 45.0);
    expectValues(valueOf(InputValue::Date, f), {2025, 0, 16, 15}, "past midnight: the 16th");
}

} // namespace
