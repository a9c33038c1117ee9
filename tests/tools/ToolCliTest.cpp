// nimbo-shader as its users run it: a separate process, its output lines and its exit status.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "wallpaper/WallpaperCatalogue.h"

namespace {

// ---------------------------------------------------------------- check

class CheckWallpapers : public ToolTest, public ::testing::WithParamInterface<std::string> {};

// Passes the whole catalogue to one check run per backend, so a single bad wallpaper fails the
// shared exit status; the loop over paths afterwards shows which file lacks its lines.
TEST_P(CheckWallpapers, EveryWallpaperBuildsWithRightInputs)
{
    SKIP_WITHOUT_DISPLAY(GetParam());
    std::string files;
    std::vector<std::string> paths;
    for (int i = 0; i < kWallpaperCount; ++i) {
        // The catalogue paths are joined to the parent of NIMBO_WALLPAPER_SHADERS, hence the
        // "/../". The string is kept exactly as passed, because the expectations below look for
        // output lines that begin with that same spelling.
        paths.push_back(std::string(NIMBO_WALLPAPER_SHADERS) + "/../" + wallpaperShaderPath(i));
        // The leading space separates this argument from the one before, and the quotes keep a
        // path with spaces in one piece.
        files += " '" + paths.back() + "'";
    }
    const ToolRun run = runTool("check" + files, backendEnv(GetParam()));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(hasLine(run.output, ": error: ")) << run.output;
    for (const std::string& path : paths) {
        EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(path) + ": ok")) << path << "\n" << run.output;
        // The ".*" lets other inputs stand before u_MVPMatrix in the list, so a wallpaper may use
        // as many as it likes.
        EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(path) + ": active inputs: .*u_MVPMatrix \\(mat4\\)"))
            << path;
    }
}

// The parameter itself becomes the suffix of the test name. GoogleTest accepts only letters,
// digits and underscores there, so a new value has to keep to those.
INSTANTIATE_TEST_SUITE_P(Backends, CheckWallpapers, ::testing::Values("egl", "glfw"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// What the test puts at the path before the tool runs; for Missing it puts nothing there.
enum class Kind { File, Missing, Directory, Pipe };

struct BrokenCase {
    // Serves as the test name suffix and, for Kind::File, as the file name stem, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    Kind kind;
    // Used for Kind::File only. A std::string rather than a char pointer, so that it can hold a
    // NUL in the middle.
    std::string text;
    // Expected exit status: 0 when there are only warnings, 1 when the shader does not build or an
    // input is truncated, 2 when the path cannot be read as a regular file.
    int status;
    const char* line;  // regex for one output line; F stands for the file's path
};

// The whole literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    // N counts the NUL that ends the literal, so N - 1 drops just that one. Giving the length
    // matters: building from the pointer alone would stop at the first inner NUL. For "a\0b", N is
    // 4 and the result has 3 bytes.
    return std::string(text, N - 1);
}

class CheckBroken : public ToolTest, public ::testing::WithParamInterface<BrokenCase> {};

// Sets up one path according to the case's kind, checks it alone, then compares the exit status
// and looks for one line of output. Other lines may appear as well without failing the case.
TEST_P(CheckBroken, NamesTheFileTheLineAndTheProblem)
{
    const BrokenCase& c = GetParam();
    std::string path;
    if (c.kind == Kind::File) {
        path = write(std::string(c.name) + ".fsh", c.text);
    } else if (c.kind == Kind::Directory) {
        // The folder and the pipe carry the .fsh ending too, so only the type of the file sets
        // them apart from a shader.
        path = dir + "folder.fsh";
        // Fatal, because without the folder the tool would see a missing file: the status would
        // still be 2 and only the message would differ.
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (c.kind == Kind::Pipe) {
        path = dir + "pipe.fsh";
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
        path = dir + "missing.fsh";
    }
    const ToolRun run = runTool("check '" + path + "'");
    EXPECT_EQ(run.status, c.status) << run.output;
    // Only an F at the very start is replaced, so a capital F later in the message stays.
    // "F:4:\d+: error" becomes "^", the quoted path, then ":4:\d+: error"; quoting keeps the dot
    // in ".fsh" from matching any character.
    const std::string pattern = std::regex_replace(c.line, std::regex("^F"), "^" + quoteForRegex(path));
    EXPECT_TRUE(hasLine(run.output, pattern)) << "wanted " << pattern << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckBroken,
    ::testing::Values(
        BrokenCase{"Syntax", Kind::File, "void main()\n{\n    gl_FragColor = vec4(1.0)\n}\n", 1, R"(F:4:\d+: error: syntax error)"},
        BrokenCase{"IntToFloat", Kind::File, "void main()\n{\n    float x = 1;\n    gl_FragColor = vec4(x);\n}\n", 1,
                   R"(F:3:\d+: error: .*int)"},
        BrokenCase{"Undeclared", Kind::File, "void main()\n{\n    gl_FragColor = vec4(nothing);\n}\n", 1,
                   R"(F:3:\d+: error: .*nothing)"},
        BrokenCase{"LinkVaryingType", Kind::File, "\nvarying vec3 v_position;\nvoid main()\n{\n    gl_FragColor = vec4(v_position, 1.0);\n}\n",
                   1, R"(F:2:14: error: .*v_position)"},
        BrokenCase{"NoMain", Kind::File, "float f() { return 1.0; }\n", 1, R"(F: error: .*main)"},
        BrokenCase{"TruncatedInput", Kind::File, "uniform float iResolution;\nvoid main() { gl_FragColor = vec4(iResolution); }\n", 1,
                   R"(F:1:15: error: iResolution is declared float .*truncated)"},
        BrokenCase{"WideInputBuildsWithWarning", Kind::File,
                   "uniform vec3 iMouse;\nvoid main() { gl_FragColor = vec4(iMouse, 1.0); }\n", 0,
                   R"(F:1:14: warning: iMouse is declared vec3 .*\.z reads 0)"},
        BrokenCase{"ChannelInUse", Kind::File,
                   "uniform sampler2D iChannel0;\nvoid main() { gl_FragColor = texture2D(iChannel0, vec2(0.5)); }\n", 0,
                   R"(F:1:19: warning: iChannel0 gets no texture)"},
        // The bytes after the NUL would not compile; the wallpaper never hands them over.
        BrokenCase{"NulCut", Kind::File, bytes("void main() { gl_FragColor = vec4(1.0); }\n\0 ) } junk"), 0,
                   R"(F:2: warning: the text ends at a NUL byte)"},
        BrokenCase{"Missing", Kind::Missing, "", 2, R"(F: error: cannot read)"},
        BrokenCase{"Directory", Kind::Directory, "", 2, R"(F: error: is a directory)"},
        // A named pipe with no writer: opening it would wait for good.
        BrokenCase{"NamedPipe", Kind::Pipe, "", 2, R"(F: error: is not a regular file)"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(ToolTest, CheckOfSeveralFilesReportsEachAndExitsWithTheWorst)
{
    const std::string good = write("good.fsh", "void main() { gl_FragColor = vec4(1.0); }\n");
    // A float assigned to a vec4 is a type error, so this file fails to compile although its
    // syntax is right.
    const std::string bad = write("bad.fsh", "void main() { gl_FragColor = 1.0; }\n");
    ToolRun run = runTool("check '" + good + "' '" + bad + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(good) + ": ok$")) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(bad) + ":1:\\d+: error: ")) << run.output;
    // A failing file gets a verdict line of its own besides the compiler's errors, as a good one
    // gets "ok".
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(bad) + ": FAILED")) << run.output;

    // The statuses by file are 1, 2 and 0. With the worst in the middle, neither the first nor the
    // last file's result would give the expected 2.
    run = runTool("check '" + bad + "' '" + dir + "none.fsh' '" + good + "'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(good) + ": ok$")) << "later files are still checked\n" << run.output;
}

// ---------------------------------------------------------------- render

// Each quarter of the view shows some inputs as colours; 640x360 makes the design 569 x 320 points.
const char* const kProbe =
    "uniform vec2 iResolution;\nuniform float iTime;\nuniform vec2 iMouse;\nuniform vec2 center;\n"
    "uniform vec4 u_SinTime;\nuniform vec4 u_CosTime;\nuniform vec2 u_screenSize;\n"
    "#ifdef GL_ES\nvarying lowp vec4 v_position;\n#else\nvarying vec4 v_position;\n#endif\n"
    "void main()\n{\n"
    "    vec2 q = gl_FragCoord.xy / iResolution;\n"
    "    vec3 c;\n"
    "    if (q.x < 0.5 && q.y < 0.5) c = vec3(iTime / 10.0, iMouse / (2.0 * center));\n"
    "    else if (q.y < 0.5) c = vec3(iResolution / 2000.0, u_screenSize.y / 1000.0);\n"
    "    else if (q.x < 0.5) c = vec3(u_SinTime.x / 2.0, u_SinTime.w * 0.5 + 0.5, u_CosTime.z / 4.0);\n"
    "    else c = vec3(v_position.xy / (2.0 * center), center.x / 1000.0);\n"
    "    gl_FragColor = vec4(c, 1.0);\n"
    "}\n";


// Tests that judge the tool by the pixels of the PNG it writes. The probe shader divides its
// inputs down to between 0 and 1, since a colour outside that range would be clamped and the value
// lost.
class Render : public ToolTest, public ::testing::WithParamInterface<std::string> {};

// Picture rows count from the top while gl_FragCoord.y counts from the bottom, so row 300 of 360
// lies in the shader's lower half, at 59.5 from the bottom.
TEST_P(Render, PixelsShowTheWallpapersInputs)
{
    SKIP_WITHOUT_DISPLAY(GetParam());
    const std::string shader = write("probe.fsh", kProbe);
    const std::string out = dir + "probe.png";
    // A click at a quarter of the width and an eighth of the height, in design points.
    const ToolRun run = runTool("render '" + shader + "' --size 640x360 --time 3 --mouse 142.25,40 --out '" + out + "'",
                            backendEnv(GetParam()));
    ASSERT_EQ(run.status, 0) << run.output;
    // The design is 320 points high here and its width follows the picture's shape: 640 * 320 /
    // 360 = 568.9, rounded to 569. The click is 569 / 4 = 142.25 and 320 / 8 = 40.
    EXPECT_TRUE(hasLine(run.output, "^wrote .*probe\\.png \\(640x360, design 569x320, iTime 3, iMouse 142\\.25,40\\)"))
        << run.output;

    const Picture p = load(out);
    // The size checks are fatal because the pixel positions below make sense only in a picture of
    // exactly this size.
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 360);
    // Bottom-left: iTime, iMouse over the view.
    expectColour(p, 100, 300, {0.3, 0.25, 0.125}, "iTime, iMouse");
    // Bottom-right: iResolution and u_screenSize in pixels.
    expectColour(p, 500, 300, {0.32, 0.18, 0.36}, "iResolution, u_screenSize");
    // Top-left: u_SinTime = (t/8, t/4, t/2, sin t), u_CosTime.z = t/2.
    expectColour(p, 100, 60, {3.0 / 16.0, std::sin(3.0) * 0.5 + 0.5, 1.5 / 4.0}, "u_SinTime, u_CosTime");
    // Top-right: v_position in design points at pixel (480.5, 269.5 from the bottom), centre.
    const double scale = 360.0 / 320.0, left = (640.0 - 569.0 * scale) / 2.0;
    // The scale is 1.125 and the rounded-up design is 640.125 pixels wide, so left is -0.0625: the
    // design overhangs each side slightly. Red is 480.5625 / 640.125, about 0.751, and green 269.5
    // / 360, about 0.749. Row 90 gives 360 - 90 - 0.5 = 269.5 from the bottom. Blue is half of 569
    // over 1000.
    expectColour(p, 480, 90, {(480.5 - left) / scale / 569.0, 269.5 / scale / 320.0, 0.2845}, "v_position, center");
}

TEST_P(Render, WithoutAClickTheMouseIsTheViewsCentre)
{
    SKIP_WITHOUT_DISPLAY(GetParam());
    const std::string shader = write("probe.fsh", kProbe);
    const std::string out = dir + "centre.png";
    const ToolRun run = runTool("render '" + shader + "' --size 640x360 --time 0 --out '" + out + "'", backendEnv(GetParam()));
    ASSERT_EQ(run.status, 0) << run.output;
    const Picture p = load(out);
    ASSERT_EQ(p.width, 640);
    // The probe shows iMouse / (2 * center), which is 0.5 on both axes when the two are equal,
    // whatever the design size.
    expectColour(p, 100, 300, {0.0, 0.5, 0.5}, "iTime 0, iMouse at the centre");
}


// Each monitor must run the full 0 to 1 range of gl_FragCoord / iResolution by itself. One picture
// stretched over the whole desktop would give wrong colours at the monitors' corners.
TEST_P(Render, EachMonitorOfADesktopShowsItsOwnWholePictureAndTheGapsAreBlack)
{
    SKIP_WITHOUT_DISPLAY(GetParam());
    // Colours gl_FragCoord / iResolution and the monitor's own centre.
    const std::string shader = write("desk.fsh",
                                     "uniform vec2 iResolution;\nuniform vec2 center;\n"
                                     "void main() { gl_FragColor = vec4(gl_FragCoord.xy / iResolution, center.x / 1000.0, 1.0); }\n");
    const std::string out = dir + "desk.png";
    // One left of the primary (negative x) and one below it: an L whose gaps are no monitor.
    const ToolRun run = runTool("render '" + shader + "' --monitors 160x90-160+0,120x96+0+0,100x80+0+96 --out '" + out + "'",
                                backendEnv(GetParam()));
    ASSERT_EQ(run.status, 0) << run.output;
    // The desktop is the box around all monitors: x from -160 to 120 makes 280 and y from 0 to 96
    // + 80 makes 176. Design widths are 320 * 160 / 90 = 569 after rounding, 320 * 120 / 96 = 400
    // and 320 * 100 / 80 = 400.
    EXPECT_TRUE(hasLine(run.output, "^wrote .*desk\\.png \\(280x176 desktop at -160\\+0, iTime 0; 160x90-160\\+0 design "
                                    "569x320, 120x96\\+0\\+0 design 400x320, 100x80\\+0\\+96 design 400x320\\)"))
        << run.output;

    const Picture p = load(out);
    ASSERT_EQ(p.width, 280);
    ASSERT_EQ(p.height, 176);
    struct Monitor {
        // In pixels of the picture, whose origin is the desktop's top-left corner. Desktop x is
        // therefore shifted by 160: the primary at 0 starts at column 160.
        int left, top, width, height;
        // Half the monitor's design width, in points: 284.5 for 569 and 200 for 400.
        double centreX;
    };
    const Monitor monitors[] = {{0, 0, 160, 90, 284.5}, {160, 0, 120, 96, 200.0}, {160, 96, 100, 80, 200.0}};
    for (const Monitor& m : monitors) {
        // Corners and middle of each monitor, in its own pixels from its top-left.
        const int points[][2] = {{0, 0}, {m.width - 1, 0}, {0, m.height - 1}, {m.width - 1, m.height - 1}, {m.width / 2, m.height / 2}};
        for (const auto& pt : points) {
            // The half steps to the middle of the pixel, where gl_FragCoord is sampled, and v
            // turns the row upside down. For the first monitor's top-left pixel u is 0.5 / 160 =
            // 0.003 and v is 89.5 / 90 = 0.994.
            const double u = (pt[0] + 0.5) / m.width, v = (m.height - pt[1] - 0.5) / m.height;
            expectColour(p, m.left + pt[0], m.top + pt[1], {u, v, m.centreX / 1000.0}, "monitor pixel");
        }
    }
    // The left monitor ends at row 89 and the bottom one starts at column 160, so column 10, row
    // 170 belongs to neither.
    expectColour(p, 10, 170, {0.0, 0.0, 0.0}, "gap below the left monitor");
    // The bottom monitor covers columns 160 to 259, and the primary above it ends at row 95.
    expectColour(p, 275, 170, {0.0, 0.0, 0.0}, "gap right of the bottom monitor");
}

// A "// @period" line: check reports it, and render's --time is the wallpaper's own clock, reduced.
TEST_F(ToolTest, CheckReportsTheLoopPeriodAndRenderReducesTheClockByIt)
{
    const std::string looping = write("looping.fsh", std::string("// @period 4\n") + kProbe);
    const std::string plain = write("plain.fsh", kProbe);
    const std::string broken = write("broken.fsh", std::string("\n// @period soon\n") + kProbe);
    ToolRun run = runTool("check '" + looping + "' '" + plain + "' '" + broken + "'");
    EXPECT_EQ(run.status, 0) << "a bad period line is a warning\n" << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(looping) + ": loop period 4 s")) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(plain) + ": no loop period: iTime is the plain clock"))
        << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(broken) + ":2: warning: @period wants")) << run.output;
    // A period that cannot be read leaves the shader without one, the same as a file that never
    // had the line.
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(broken) + ": no loop period")) << run.output;

    const std::string out = dir + "looping.png";
    // 7 s with a period of 4 s leaves 3 s, which the probe shows as 3 / 10 = 0.3 in red. No mouse
    // is given, so the other two channels are 0.5.
    run = runTool("render '" + looping + "' --size 640x360 --time 7 --out '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^wrote .*iTime 3, ")) << "7 s after it was chosen, 3 s into its loop\n" << run.output;
    const Picture p = load(out);
    ASSERT_EQ(p.width, 640);
    expectColour(p, 100, 300, {0.3, 0.5, 0.5}, "iTime 3");
}

INSTANTIATE_TEST_SUITE_P(Backends, Render, ::testing::Values("egl", "glfw"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(ToolTest, RenderAndBenchOfABrokenShaderFailWithItsErrors)
{
    const std::string shader = write("broken.fsh", "void main() { gl_FragColor = vec4(1.0) }\n");
    const std::string out = dir + "broken.png";
    ToolRun run = runTool("render '" + shader + "' --size 64x64 --time 0 --out '" + out + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(shader) + ":1:\\d+: error: ")) << run.output;
    struct stat info;
    // stat has to fail here: the output file must not exist, not even empty, after a failed build.
    EXPECT_NE(stat(out.c_str(), &info), 0) << "no picture for a shader that does not build";

    // bench goes through the same kind of failure as render: status 1 and the compiler's error
    // under the file's name.
    run = runTool("bench '" + shader + "' --size 64x64 --frames 3");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(shader) + ":1:\\d+: error: ")) << run.output;
}

// ---------------------------------------------------------------- bench

TEST_F(ToolTest, BenchReportsBothMediansAndTheirRatio)
{
    // The sum ends up in the colour through fract(s), so the shader compiler cannot drop the loop
    // as unused and there is real work to time.
    const std::string shader = write("loop.fsh",
                                     "void main()\n{\n    float s = 0.0;\n"
                                     "    for (int i = 0; i < 64; ++i) s += sin(gl_FragCoord.x + float(i));\n"
                                     "    gl_FragColor = vec4(fract(s), 0.0, 0.0, 1.0);\n}\n");
    const ToolRun run = runTool("bench '" + shader + "' --size 96x64 --frames 5");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::regex line(R"(loop\.fsh 96x64: ([0-9.]+) ms a frame, solid colour ([0-9.]+) ms, ratio ([0-9.]+) \(medians of 5 frames each\))");
    // The match results point into run.output rather than copying it, so run has to outlive every
    // use of m.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, line)) << run.output;
    const double shaderMs = std::stod(m[1]), solidMs = std::stod(m[2]), ratio = std::stod(m[3]);
    // The solid colour's time is the divisor in the next check, so a printed zero would make the
    // ratio meaningless.
    EXPECT_GT(solidMs, 0.0);
    // The three numbers are printed rounded, so the quotient cannot match exactly. The fixed 0.01
    // covers small ratios and the one per cent large ones: at a ratio of 20 the allowance is 0.21.
    EXPECT_NEAR(ratio, shaderMs / solidMs, 0.01 + 0.01 * ratio);
}

// ---------------------------------------------------------------- watch

class WatchTest : public ToolTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the base class setup is not reached and GoogleTest
        // does not run the test body.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "watch opens a window: run under xvfb-run -a";
        ToolTest::SetUp();
    }

    // The centre pixel of the last snapshot.
    std::array<double, 3> snapshotCentre()
    {
        const Picture p = load(dir + "snapshot.png");
        // A width of zero is taken as no picture. The -1 in every channel equals no real colour,
        // so the caller's comparison fails and no pixel is read from an empty picture.
        if (p.width == 0)
            return {-1.0, -1.0, -1.0};
        return p.at(p.width / 2, p.height / 2);
    }
};

// The three shaders use only channel values of 0 and 1, which survive 8-bit storage unchanged, so
// the watch test can compare with EXPECT_EQ. The broken one would be blue, a colour neither of the
// others has.
const char* const kRed = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* const kGreen = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
const char* const kBroken = "void main()\n{\n    gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0)\n}\n";

// Talks to a running process: each status line it prints makes the test check the snapshot and
// then save the next version, from red to broken to green. Saving only after the snapshot has been
// read keeps the next build from replacing the picture under test.
TEST_F(WatchTest, RebuildsOnSaveAndKeepsTheLastGoodProgramThroughABrokenOne)
{
    const std::string shader = write("live.fsh", kRed);
    // --frames bounds the run should a status line never come.
    const std::string command = "MESA_SHADER_CACHE_DISABLE=true " NIMBO_SHADER_EXE " watch '" + shader +
                                "' --size 320x200 --frames 3000 --exit-after-rebuilds 2 --snapshot '" + dir +
                                "snapshot.png' 2>&1";
    // popen is used because the test has to react while the tool is still running. The command's
    // 2>&1 brings compiler errors and status lines through the same pipe, in whichever stream they
    // are written.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);

    std::vector<std::string> lines;
    std::string all;
    char buffer[4096];
    // Blocks until a line arrives and ends when the tool closes its output. The tool must flush
    // each status line at once; a line held back in a buffer would delay the next save.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
        all += line + "\n";
        // The comparison is with the whole line, so the wording is part of the contract with the
        // tool. The snapshot must also be on disk before the line is printed, since it is read
        // straight away.
        if (line == "built ok") {
            const std::array<double, 3> c = snapshotCentre();
            EXPECT_EQ(c[0], 1.0) << "first build on screen";
            write("live.fsh", kBroken);
        } else if (line == "rebuild failed, keeping last good program") {
            const std::array<double, 3> c = snapshotCentre();
            EXPECT_EQ(c[0], 1.0) << "red stays after the broken save";
            // Zero blue shows that nothing of the broken version reached the screen.
            EXPECT_EQ(c[2], 0.0);
            write("live.fsh", kGreen);
        } else if (line == "rebuilt ok") {
            const std::array<double, 3> c = snapshotCentre();
            EXPECT_EQ(c[0], 0.0);
            EXPECT_EQ(c[1], 1.0) << "the good save shows";
        }
    }
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code. WEXITSTATUS means something only after a
    // normal exit, so a tool killed by a signal has to stop the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << all;

    std::vector<std::string> statuses;
    // The prefix "rebuil" catches both "rebuilt ok" and "rebuild failed". Comparing the full list
    // is what fails the test if a status never came, as the checks inside the loop would then
    // simply not have run; a surplus rebuild fails it too.
    for (const std::string& line : lines)
        if (line == "built ok" || line.rfind("rebuil", 0) == 0)
            statuses.push_back(line);
    const std::vector<std::string> expected = {"built ok", "rebuild failed, keeping last good program", "rebuilt ok"};
    EXPECT_EQ(statuses, expected) << all;
    EXPECT_TRUE(hasLine(all, "^" + quoteForRegex(shader) + ":4:\\d+: error: syntax error")) << all;
}

// ---------------------------------------------------------------- command line

struct UsageCase {
    const char* name;
    // The word SHADER is replaced by the quoted path of a real file; arguments without it are
    // passed as they stand.
    const char* args;
    // Searched for as plain text anywhere in the output, not as a regex, so it needs no escaping.
    const char* says;
};

class Usage : public ToolTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, BadCommandLinesExitTwoAndSayWhy)
{
    // The shader itself is valid, so a status of 2 can only come from the command line.
    const std::string shader = write("s.fsh", kRed);
    const std::string args = std::regex_replace(GetParam().args, std::regex("SHADER"), "'" + shader + "'");
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
}

// Some cases are almost right on purpose: 0x10 has the right form but no width, 1920x1080+0 lacks
// its second offset, and the comma after 1920x1080+0+0 leaves an empty entry. In MonitorsWithSize
// both options are well formed and only their combination is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, Usage,
    ::testing::Values(UsageCase{"NoVerb", "", "no verb"}, UsageCase{"UnknownVerb", "paint SHADER", "unknown verb paint"},
                      UsageCase{"CheckNothing", "check", "no shader file"},
                      UsageCase{"RenderWithoutOut", "render SHADER --size 64x64", "--out"},
                      UsageCase{"BadSize", "render SHADER --size 64by64 --out x.png", "--size wants WxH"},
                      UsageCase{"ZeroSize", "bench SHADER --size 0x10", "--size wants WxH"},
                      UsageCase{"BadMouse", "render SHADER --mouse 3 --out x.png", "--mouse wants X,Y"},
                      UsageCase{"UnknownOption", "bench SHADER --colour red", "unknown option --colour"},
                      UsageCase{"MissingValue", "bench SHADER --frames", "--frames needs a value"},
                      UsageCase{"NoFrames", "bench SHADER --frames 0", "--frames wants"},
                      UsageCase{"BadMonitors", "render SHADER --monitors 1920x1080+0 --out x.png", "--monitors wants"},
                      UsageCase{"EmptyMonitor", "render SHADER --monitors 1920x1080+0+0, --out x.png", "--monitors wants"},
                      UsageCase{"MonitorsWithSize", "render SHADER --monitors 64x64+0+0 --size 64x64 --out x.png",
                                "do not go with it"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST_F(ToolTest, EveryVerbHasHelpAndTheOverviewListsThemAndTheExitCodes)
{
    const ToolRun overview = runTool("--help");
    EXPECT_EQ(overview.status, 0);
    for (const char* verb : {"check", "render", "bench", "watch"}) {
        // The space after the verb makes it match as a whole word, so a longer verb starting with
        // the same letters would not do.
        EXPECT_TRUE(hasLine(overview.output, std::string("^  ") + verb + " ")) << overview.output;
        const ToolRun help = runTool(std::string(verb) + " --help");
        EXPECT_EQ(help.status, 0) << verb;
        EXPECT_TRUE(hasLine(help.output, std::string("^usage: nimbo-shader ") + verb)) << help.output;
        EXPECT_TRUE(hasLine(help.output, "^exit status: 0 ")) << help.output;
    }
    EXPECT_TRUE(hasLine(overview.output, "0 ok, 1 a shader problem")) << overview.output;
}

} // namespace
