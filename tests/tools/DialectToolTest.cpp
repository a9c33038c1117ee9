// The dialects people paste and the wallpaper folders, through nimbo-shader: each input of each
// dialect drawn at 4 x 4, the file's own lines in the driver's messages, a line of what to change,
// a clear refusal for every bad file, and import of a Shadertoy export.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "tests/support/PngBytes.h"

namespace {

// A pixel of the 4 x 4 picture, in PNG rows (y = 0 at the top), and its colour; alpha -1 is not looked at.
struct Probe {
    // Rows run opposite to gl_FragCoord: y = 3 here is the shader's lowest row, whose centre is at
    // 0.5.
    int x, y;
    std::array<double, 3> rgb;
    int alpha = -1;
};

// One small shader, the options it is drawn with and the pixels that prove its inputs. The args go
// into the command line as they are, so one string may hold several options.
struct InputCase {
    const char* name;
    const char* dialect;  // as render names it; empty for our own
    const char* text;
    const char* args;
    std::vector<Probe> probes;
};

// ToolTest is a fixture already, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class Inputs : public ToolTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Inputs, ReachTheShaderAsItsDialectDefinesThem)
{
    const InputCase& c = GetParam();
    // The case's name becomes the file's name, so a failing run names its case in the tool's own
    // messages.
    const std::string file = write(std::string(c.name) + ".glsl", c.text);
    const std::string out = dir + "picture.png";
    // The paths are quoted for the shell. Each shader is drawn at 4 x 4, small enough for the
    // expected values to be worked out by hand.
    const ToolRun run = runTool("render '" + file + "' --size 4x4 " + c.args + " --out '" + out + "'");
    // Stops here on failure, because there would be no picture to load below.
    ASSERT_EQ(run.status, 0) << run.output;
    // Our own dialect's line is as it always was; the others name theirs.
    EXPECT_TRUE(hasLine(run.output, std::string("^wrote .*design 320x320, ") + (*c.dialect ? std::string(c.dialect) + "," : "iTime ")))
        << run.output;
    const Picture p = load(out);
    ASSERT_EQ(p.width, 4) << run.output;
    for (const Probe& probe : c.probes) {
        expectColour(p, probe.x, probe.y, probe.rgb, c.name);
        // Most probes leave alpha alone. It is given where the dialects differ: 255 where a pasted
        // shader's alpha is replaced by 1, and 0 where our own dialect keeps what the shader
        // wrote.
        if (probe.alpha >= 0) {
            EXPECT_EQ(p.alpha(probe.x, probe.y), probe.alpha) << c.name;
        }
    }
}

// The bottom-left pixel, whose centre is (0.5, 0.5), and the top-right one.
constexpr int kLeft = 0, kBottom = 3, kRight = 3, kTop = 0;

// The factors bring the inputs into 0 to 1, which a picture can hold. At 4 x 4, iResolution.xy / 8
// is 0.5, and the corner centres give 0.5 / 4 = 0.125 and 3.5 / 4 = 0.875. With --time 0.5 the
// frame is 30, so iFrame / 60 is 0.5, and iTimeDelta * 30 gives 0.5 for a step of 1/60 s. The
// rates are 60 / 120 and 44100 / 88200. --mouse 160,80 lies a half and a quarter of the way across
// the 320-point design. Five frames that each add 1/255 end at 5/255.
INSTANTIATE_TEST_SUITE_P(
    Dialects, Inputs,
    ::testing::Values(
        // ---- Shadertoy
        InputCase{"ResolutionZIsOne", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(iResolution.z, iResolution.xy / 8.0, 1.0);\n}\n", "",
                  {{kLeft, kBottom, {1.0, 0.5, 0.5}}}},
        InputCase{"FragCoordIsPixelCentresFromTheLowerLeft", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(f / 4.0, 0.0, 1.0);\n}\n", "",
                  {{kLeft, kBottom, {0.125, 0.125, 0.0}}, {kRight, kTop, {0.875, 0.875, 0.0}}}},
        InputCase{"Clock", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(iTime, iTimeDelta * 30.0, float(iFrame) / 60.0, 1.0);\n}\n",
                  "--time 0.5", {{kLeft, kBottom, {0.5, 0.5, 0.5}}}},
        InputCase{"RatesAndChannelTimes", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n"
                  "    c = vec4(iFrameRate / 120.0, iSampleRate / 88200.0, iChannelTime[1] + iChannelResolution[2].x, 1.0);\n}\n",
                  "", {{kLeft, kBottom, {0.5, 0.5, 0.0}}}},
        // Shadertoy counts months from 0: 15 January is month 0, day 15, and noon is 43200 s.
        InputCase{"DateOn15January", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(iDate.y, iDate.z / 30.0, iDate.w / 86400.0, 1.0);\n}\n",
                  "--date 2025-01-15T12:00", {{kLeft, kBottom, {0.0, 0.5, 0.5}}}},
        InputCase{"MouseZeroBeforeAPress", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(length(iMouse.xy), length(iMouse.zw), 1.0, 1.0);\n}\n", "",
                  {{kLeft, kBottom, {0.0, 0.0, 1.0}}}},
        // Held down at (160, 80) design points, (2, 1) pixels: z positive while down, w negative after the frame of the press.
        InputCase{"MouseHeld", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n"
                  "    c = vec4(iMouse.xy / 4.0, iMouse.z == 2.0 && iMouse.w == -1.0 ? 1.0 : 0.0, 1.0);\n}\n",
                  "--mouse 160,80", {{kLeft, kBottom, {0.5, 0.25, 1.0}}}},
        InputCase{"UninitialisedLocalsReadZero", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    vec3 col;\n    col += 0.5;\n    float s;\n"
                  "    for (int i = 0; i < 4; i++) { float x; x += 0.25; s += x; }\n    c = vec4(s, col.g, 0.0, 1.0);\n}\n",
                  "", {{kLeft, kBottom, {1.0, 0.5, 0.0}}}},
        InputCase{"AlphaForcedToOne", "Shadertoy", "void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(1.0, 0.0, 0.0, 0.0);\n}\n", "",
                  {{kLeft, kBottom, {1.0, 0.0, 0.0}, 255}}},
        InputCase{"WebGlNamesAndIntegerLiterals", "Shadertoy",
                  "precision highp float;\nfloat noise1(float x) { return x * 0.5; }\n"
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(vec3(0, 1, 2) / 2.0 * noise1(1.0), 1);\n}\n",
                  "", {{kLeft, kBottom, {0.0, 0.25, 0.5}}}},
        InputCase{"AChannelWithoutAnImageReadsBlack", "Shadertoy",
                  "void mainImage(out vec4 c, in vec2 f)\n{\n    c = texture(iChannel1, f / 4.0) + vec4(0.0, 0.0, 1.0, 1.0);\n}\n",
                  "", {{kLeft, kBottom, {0.0, 0.0, 1.0}}}},
        // ---- The Book of Shaders, glslViewer
        InputCase{"BookClockAndSize", "The Book of Shaders",
                  "uniform vec2 u_resolution;\nuniform float u_time;\nuniform float u_delta;\nuniform int u_frame;\n"
                  "void main() {\n    gl_FragColor = vec4(u_resolution.x / 8.0, u_time, float(u_frame) / 60.0 + u_delta * 0.0, 0.0);\n}\n",
                  "--time 0.5", {{kLeft, kBottom, {0.5, 0.5, 0.5}, 255}}},
        InputCase{"BookDateAndMouse", "The Book of Shaders",
                  "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform vec4 u_date;\nuniform vec2 u_mouse;\n"
                  "void main() {\n    gl_FragColor = vec4(u_date.y + u_date.z / 30.0, u_mouse / 4.0, 1.0);\n}\n",
                  "--date 2025-01-15 --mouse 160,80", {{kLeft, kBottom, {0.5, 0.5, 0.25}}}},
        InputCase{"BookPrecisionAndReservedNames", "The Book of Shaders",
                  "precision mediump float;\nuniform vec2 u_resolution;\n"
                  "void main() {\n    float smooth = 0.5;\n    float sample = smooth * u_resolution.x / 4.0;\n    gl_FragColor = vec4(sample);\n}\n",
                  "", {{kLeft, kBottom, {0.5, 0.5, 0.5}}}},
        // ---- GLSL Sandbox
        InputCase{"SandboxClockAndMouse", "GLSL Sandbox",
                  "precision highp float;\nuniform float time;\nuniform vec2 mouse;\n"
                  "void main( void ) {\n    gl_FragColor = vec4(time, mouse, 1.0);\n}\n",
                  "--time 0.5 --mouse 160,80", {{kLeft, kBottom, {0.5, 0.5, 0.25}}}},
        InputCase{"SandboxMouseStartsAtTheCentre", "GLSL Sandbox",
                  "uniform vec2 mouse;\nuniform vec2 resolution;\nvoid main() {\n    gl_FragColor = vec4(mouse, resolution.y / 8.0, 1.0);\n}\n",
                  "", {{kLeft, kBottom, {0.5, 0.5, 0.5}}}},
        // The unzoomed surface: (-w/h / 2, -1/2) to (w/h / 2, 1/2); at the first pixel's centre, -3/8.
        InputCase{"SandboxSurface", "GLSL Sandbox",
                  "uniform vec2 surfaceSize;\nvarying vec2 surfacePosition;\n"
                  "void main() {\n    gl_FragColor = vec4(surfacePosition + 0.5, surfaceSize.x / 2.0, 1.0);\n}\n",
                  "", {{kLeft, kBottom, {0.125, 0.125, 0.5}}, {kRight, kTop, {0.875, 0.875, 0.5}}}},
        // WebGL starts every pixel's colour at 0; a pixel the shader leaves alone is black.
        InputCase{"SandboxUnwrittenPixelsAreBlack", "GLSL Sandbox",
                  "uniform float time;\nvoid main() {\n    if (gl_FragCoord.x < 2.0)\n        gl_FragColor = vec4(1.0);\n}\n", "",
                  {{kLeft, kBottom, {1.0, 1.0, 1.0}}, {kRight, kBottom, {0.0, 0.0, 0.0}, 255}}},
        InputCase{"SandboxBackbufferIsThePreviousFrame", "GLSL Sandbox",
                  "uniform sampler2D backbuffer;\nuniform vec2 resolution;\n"
                  "void main() {\n    gl_FragColor = texture2D(backbuffer, gl_FragCoord.xy / resolution) + vec4(1.0 / 255.0);\n}\n",
                  "--frames 5", {{kLeft, kBottom, {5.0 / 255.0, 5.0 / 255.0, 5.0 / 255.0}, 255}}},
        // ---- ours: as it always was, alpha and all
        InputCase{"OursAsItIs", "",
                  "uniform vec2 iResolution;\nvoid main()\n{\n    gl_FragColor = vec4(iResolution / 8.0, 0.0, 0.0);\n}\n", "",
                  {{kLeft, kBottom, {0.5, 0.5, 0.0}, 0}}}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// A channel without an image is a warning and no error, so the status stays 0 and the channel is
// still listed among the active inputs.
TEST_F(ToolTest, CheckNamesTheDialectAndAChannelThatGetsNothing)
{
    const std::string file = write("channel.glsl", "void mainImage(out vec4 c, in vec2 f)\n{\n"
                                                   "    c = texture(iChannel1, f / iResolution.xy);\n}\n");
    const ToolRun run = runTool("check '" + file + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) + ": dialect: Shadertoy")) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) +
                                        R"(:3:17: warning: uses iChannel1, but no image is given for channel 1)"))
        << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) + R"(: active inputs: iResolution \(vec3\), iChannel1)"))
        << run.output;
}

// ---------------------------------------------------------------- the file's own lines

struct LineCase {
    const char* name;
    const char* text;
    int line;  // of the error, which reads nothingHere
};

// Checks a file through its dialect's wrapper against a twin that needs none. Column numbers
// differ between drivers, so the expected one is measured by running the tool on the twin instead
// of being written into the case.
class Lines : public ToolTest, public ::testing::WithParamInterface<LineCase> {};

// The column the driver gives for the line is the one it gives for that line in a file of our
// own, where nothing is wrapped: so the wrapper's lines and inserted zeroes have been taken out.
TEST_P(Lines, ComeThroughEveryWrapper)
{
    const LineCase& c = GetParam();
    const std::string file = write(std::string(c.name) + ".glsl", c.text);
    const ToolRun run = runTool("check '" + file + "'");
    EXPECT_EQ(run.status, 1) << run.output;

    // Reads as many lines as the number says, which leaves the faulty line itself in line.
    std::istringstream in(c.text);
    std::string line;
    for (int i = 0; i < c.line; ++i)
        std::getline(in, line);
    std::string twin = "void main()\n";
    for (int i = 2; i < c.line; ++i)
        twin += i == 2 ? "{\n" : "\n";
    twin += line + "\n}\n";
    const std::string plain = write("twin.fsh", twin);
    const ToolRun raw = runTool("check '" + plain + "'");
    std::smatch m;
    // The name nothingHere is part of the pattern because the copied line may fail for other
    // reasons too: the Sandbox line uses time and a, which the twin does not declare. The group
    // captures the column.
    const std::regex where(quoteForRegex(plain) + ":" + std::to_string(c.line) + R"(:(\d+): error: .*nothingHere)");
    // Has to hold before going on, since m[1] is used in the next check.
    ASSERT_TRUE(std::regex_search(raw.output, m, where)) << raw.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) + ":" + std::to_string(c.line) + ":" + std::string(m[1]) +
                                        ": error: .*nothingHere"))
        << "wanted line " << c.line << " column " << m[1] << "\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, Lines,
    ::testing::Values(
        // Zeroing "col" on line 3 moves what follows it in the wrapped text, not in the message.
        LineCase{"Shadertoy", "void mainImage(out vec4 c, in vec2 f)\n{\n    vec3 col; float k = nothingHere;\n    c = vec4(col, k);\n}\n", 3},
        LineCase{"Book", "uniform float u_time;\n\nvoid main() {\n    gl_FragColor = vec4(0.0, nothingHere, 0.0, 1.0);\n}\n", 4},
        LineCase{"Sandbox", "uniform float time;\nvoid main() {\n    float a;\n\n    float b; a = time * nothingHere;\n}\n", 5}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The function is valid GLSL by itself, and what fails is the call the wrapper makes to it. The
// message therefore carries no line of the file, and the hint gives the signature that is needed.
TEST_F(ToolTest, AMainImageOfTheWrongShapeFailsInTheWrapperWithAHint)
{
    const std::string file = write("wrong.glsl", "void mainImage(out vec4 c)\n{\n    c = vec4(1.0);\n}\n");
    const ToolRun run = runTool("check '" + file + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) + ": error: in the lines the wallpaper adds")) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) +
                                        R"(: hint: mainImage must be void mainImage\(out vec4 fragColor, in vec2 fragCoord\))"))
        << run.output;
}

// The hint is used as a regular expression, so brackets meant literally are escaped in the cases.
struct HintCase {
    const char* name;
    const char* text;
    const char* hint;
};

class Hints : public ToolTest, public ::testing::WithParamInterface<HintCase> {};

// The files here must fail to build, as hints come with errors; what is tested is the extra line
// that tells the reader what to do about them.
TEST_P(Hints, SayWhatToChange)
{
    const std::string file = write(std::string(GetParam().name) + ".fsh", GetParam().text);
    const ToolRun run = runTool("check '" + file + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) + ": hint: .*" + GetParam().hint)) << run.output;
}

// The cases cover a wrapper clashing with the file's own main, a function that lives in another
// tab, an input used without its declaration, an integer given to a float, and a channel sampled
// with three coordinates, as a cubemap is.
INSTANTIATE_TEST_SUITE_P(
    Files, Hints,
    ::testing::Values(
        HintCase{"ShadertoyWithItsOwnMain",
                 "void mainImage(out vec4 c, in vec2 f) { c = vec4(iTime); }\nvoid main() { mainImage(gl_FragColor, gl_FragCoord.xy); }\n",
                 "take out its main\\(\\)"},
        HintCase{"FunctionOfTheCommonTab", "void mainImage(out vec4 c, in vec2 f) { c = vec4(hash12(f)); }\n",
                 "hash12 is defined nowhere in the file: .*Common\\.glsl"},
        HintCase{"BookInputUndeclared", "void main() { gl_FragColor = vec4(u_time); }\n", "uniform float u_time;"},
        HintCase{"IntToFloat", "void main()\n{\n    float x = 1;\n    gl_FragColor = vec4(x);\n}\n", "write 1.0, not 1"},
        HintCase{"CubemapChannel", "void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, vec3(f, 1.0)); }\n",
                 "missing = \"cubemap\""}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

// A driver of OpenGL 3.0 (Mesa told to be one) has no GLSL 3.30: said once, as the wrapper's, not
// as the file's first line.
TEST_F(ToolTest, ADriverWithoutGlsl330IsNamedAsTheReason)
{
    const std::string file = write("old.glsl", "void mainImage(out vec4 c, in vec2 f) { c = vec4(1.0); }\n");
    // The second argument goes in front of the command, so the overrides reach this one run and
    // not the test process or later runs.
    const ToolRun run = runTool("check '" + file + "'", "env MESA_GL_VERSION_OVERRIDE=3.0COMPAT MESA_GLSL_VERSION_OVERRIDE=130 ");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) + ": error: in the lines the wallpaper adds .*3\\.30")) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(file) + ": hint: this driver has no GLSL 3\\.30")) << run.output;
}

// ---------------------------------------------------------------- bad files and folders

const char* const kPass = "void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, f / iResolution.xy); }\n";

// How the path is made: a file with given bytes, a large file without data, or a folder with files
// in it.
enum class Bad { File, SparseFile, Folder };

struct BadCase {
    const char* name;
    Bad kind;
    // For a folder: its files, "name=text" each; for a file its bytes.
    std::vector<std::string> content;
    // 2 where the path as a whole is refused, such as a binary file or a folder that is no
    // wallpaper, and 1 where a wallpaper folder is recognised and something in it is wrong.
    int status;
    const char* line;  // regex; F is the path checked
};

class BadFiles : public ToolTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadFiles, AreRefusedWithOneClearLine)
{
    const BadCase& c = GetParam();
    // The case's name is the file's or folder's name too, so its ending, where it has one, is part
    // of what the tool sees.
    std::string path = dir + c.name;
    if (c.kind == Bad::File) {
        // content[0] is read without a check, so a case of this kind needs one entry.
        write(c.name, c.content[0]);
    } else if (c.kind == Bad::SparseFile) {
        // 50 MB of nothing, made in an instant.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Growing an empty file this way leaves a hole that reads as zeroes. 50 << 20 is 52428800
        // bytes, which the tool reports as 50.0 MB.
        ASSERT_EQ(ftruncate(fd, 50 << 20), 0);
        close(fd);
    } else {
        // The folder has to exist before its files are written. With no entries it stays empty,
        // which is the EmptyFolder case.
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        for (const std::string& entry : c.content) {
            // Split at the first equals sign, since shaders and manifests contain more of them:
            // "wallpaper.toml=[Image]\niChannel0 = ..." gives the name wallpaper.toml and keeps
            // the rest whole.
            const std::size_t eq = entry.find('=');
            write(std::string(c.name) + "/" + entry.substr(0, eq), entry.substr(eq + 1));
        }
    }
    const ToolRun run = runTool("check '" + path + "'");
    EXPECT_EQ(run.status, c.status) << run.output;
    // Just the leading F is replaced, so a pattern such as F/wallpaper\.toml:2 becomes the quoted
    // path followed by the rest, and other letters F in the message stay.
    const std::string pattern = std::regex_replace(c.line, std::regex("^F"), "^" + quoteForRegex(path));
    EXPECT_TRUE(hasLine(run.output, pattern)) << "wanted " << pattern << "\n" << run.output;
    // In a build with sanitizers, a bad read would leave its report in the output even where the
    // expected line was printed as well.
    EXPECT_FALSE(hasLine(run.output, "AddressSanitizer|runtime error")) << run.output;
}

// The length is given because these bytes contain zeroes, at which a string made from the pointer
// alone would end. The UTF-16 text, for example, is 2 bytes of mark and 11 characters of 2 bytes,
// 24 in all.
std::string bytesOf(const char* text, std::size_t n)
{
    return std::string(text, n);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BadFiles,
    ::testing::Values(
        BadCase{"Huge.glsl", Bad::SparseFile, {}, 2, R"(F: error: is 50\.0 MB: a shader file is at most 1\.0 MB)"},
        BadCase{"Binary.glsl", Bad::File, {bytesOf("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18)}, 2, R"(F: error: is not a text file)"},
        BadCase{"Utf16.glsl", Bad::File, {bytesOf("\xFF\xFEv\0o\0i\0d\0 \0m\0a\0i\0n\0(\0)\0", 24)}, 2,
                R"(F: error: is UTF-16 text: save it as UTF-8)"},
        BadCase{"EmptyFolder", Bad::Folder, {}, 2, R"(F: error: is a directory, not a shader file or a wallpaper folder)"},
        BadCase{"BrokenManifest", Bad::Folder, {std::string("Image.glsl=") + kPass, "wallpaper.toml=[Image]\niChannel0 = { buffer = A }\n"},
                1, R"(F/wallpaper\.toml:2: error: a value in a table is)"},
        BadCase{"BufferLoop", Bad::Folder,
                {std::string("Image.glsl=") + kPass, std::string("Buffer A.glsl=") + kPass, std::string("Buffer B.glsl=") + kPass,
                 "wallpaper.toml=[Buffer A]\niChannel0 = \"Buffer B\"\n[Buffer B]\niChannel0 = \"Buffer A\"\n[Image]\niChannel0 = \"Buffer B\"\n"},
                1, R"(F/wallpaper\.toml:2: error: Buffer A and Buffer B read each other's picture of this frame)"},
        BadCase{"HugeImage", Bad::Folder,
                {std::string("Image.glsl=") + kPass, "wallpaper.toml=[Image]\niChannel0 = \"big.png\"\n",
                 // A header that claims 20000 x 20000 pixels, and nothing behind it.
                 "big.png=" + png_bytes::header(20000, 20000)},
                1, R"(F/wallpaper\.toml:2: error: big\.png is 20000x20000: an image is at most 8192 pixels a side)"},
        BadCase{"CorruptImage", Bad::Folder,
                {std::string("Image.glsl=") + kPass, "wallpaper.toml=[Image]\niChannel0 = \"cut.png\"\n",
                 "cut.png=" + png_bytes::image(8, 8, std::vector<unsigned char>(256, 90)).substr(0, 60)},
                1, R"(F/wallpaper\.toml:2: error: cut\.png cannot be decoded .*damaged)"},
        BadCase{"MissingImage", Bad::Folder, {std::string("Image.glsl=") + kPass, "wallpaper.toml=[Image]\n\niChannel0 = \"gone.png\"\n"},
                1, R"(F/wallpaper\.toml:3: error: gone\.png cannot be read: there is no such file)"},
        BadCase{"MissingBuffer", Bad::Folder, {std::string("Image.glsl=") + kPass, "wallpaper.toml=[Image]\niChannel0 = \"Buffer C\"\n"},
                1, R"(F/wallpaper\.toml:2: error: iChannel0 of \[Image\] reads Buffer C, but the folder has no Buffer C\.glsl)"},
        BadCase{"PassInAnotherDialect", Bad::Folder, {"Image.glsl=uniform float time;\nvoid main() { gl_FragColor = vec4(time); }\n"},
                1, R"(F/Image\.glsl: error: is in the GLSL Sandbox dialect: a folder's passes are Shadertoy passes)"},
        BadCase{"CommonError", Bad::Folder, {std::string("Image.glsl=") + kPass, "Common.glsl=float k()\n{ return nothingHere; }\n"},
                1, R"(F/Common\.glsl:2:10: error: .*nothingHere)"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        // Test names may not contain a dot, so "Huge.glsl" becomes "Huge". A name without one
        // passes whole, because find then gives npos.
        std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

// ---------------------------------------------------------------- import

// An export of our own making: Buffer A counts frames from a Common function, Buffer B doubles
// this frame's count, the image shows B beside a photo, and one channel is the keyboard.
const char* const kExport = R"JSON({"Shader": {"ver": "0.1",
 "info": {"id": "ours01", "name": "Two buffers", "username": "nimbo"},
 "renderpass": [
  {"type": "common", "name": "Common", "code": "float step1() { return 1.0 / 1024.0; }\n", "inputs": [], "outputs": []},
  {"type": "buffer", "name": "Buffer A",
   "code": "void mainImage(out vec4 o, in vec2 f)\n{\n    o = texture(iChannel0, f / iResolution.xy) + step1();\n}\n",
   "inputs": [{"id": 257, "src": "/media/previz/buffer00.png", "ctype": "buffer", "channel": 0,
               "sampler": {"filter": "nearest", "wrap": "clamp", "vflip": "true"}}],
   "outputs": [{"id": 257, "channel": 0}]},
  {"type": "buffer", "name": "Buffer B",
   "code": "void mainImage(out vec4 o, in vec2 f)\n{\n    o = texture(iChannel0, f / iResolution.xy) * 2.0;\n}\n",
   "inputs": [{"id": "4dXGR8", "filepath": "/media/previz/buffer00.png", "type": "buffer", "channel": 0,
               "sampler": {"filter": "nearest", "wrap": "clamp", "vflip": "true"}}],
   "outputs": [{"id": "XsXGR8", "channel": 0}]},
  {"type": "image", "name": "Image",
   "code": "void mainImage(out vec4 o, in vec2 f)\n{\n    o = vec4(texture(iChannel0, f / iResolution.xy).x * 512.0 / 255.0,\n             texture(iChannel1, vec2(0.5, 0.75)).r, texture(iChannel1, vec2(0.5, 0.25)).b, 1.0)\n        + texture(iChannel2, vec2(0.5));\n}\n",
   "inputs": [{"id": 258, "src": "/media/previz/buffer01.png", "ctype": "buffer", "channel": 0,
               "sampler": {"filter": "nearest", "wrap": "clamp", "vflip": "true"}},
              {"id": 17, "src": "/media/a/photo.png", "ctype": "texture", "channel": 1,
               "sampler": {"filter": "nearest", "wrap": "repeat", "vflip": "true"}},
              {"id": 33, "src": "/presets/tex00.jpg", "ctype": "keyboard", "channel": 2,
               "sampler": {"filter": "nearest", "wrap": "clamp", "vflip": "true"}}],
   "outputs": [{"id": 37, "channel": 0}]}]}})JSON";

// 2 x 2: the top row red, the bottom row blue.
std::string photo()
{
    return png_bytes::image(2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255});
}

// Follows an export all the way: import writes the folder and checks it, render draws the folder,
// and one pixel shows whether the passes were joined correctly. A second import at the end meets
// the folder made by the first.
TEST_F(ToolTest, ImportMakesAFolderThatDrawsAsTheExportDoes)
{
    // The export describes its inputs in two styles, with src and ctype or with filepath and type.
    // The ids do not join Buffer B to Buffer A, as B reads "4dXGR8" while A writes 257. The
    // picture can be right only if buffer00 and buffer01 in the paths are taken as A and B.
    const std::string json = write("two.json", kExport);
    // Has to be there before the import, which looks for the photo beside the export under the
    // last part of its path.
    write("photo.png", photo());
    ToolRun run = runTool("import '" + json + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(json) +
                                        ": Image: iChannel2 reads the keyboard, which the wallpaper cannot give: it reads black"))
        << run.output;
    EXPECT_TRUE(hasLine(run.output, "wrote " + quoteForRegex(dir) + "two: Buffer A, Buffer B, Image, Common, wallpaper.toml, 1 image"))
        << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(dir) + "two: ok")) << "it checks what it wrote\n" << run.output;

    // Ten frames: A counts 10, B doubles this frame's A to 20, shown as 20 * 512 / 1024 = 10 of 255;
    // the photo's top row is red and its bottom row blue; the keyboard reads black.
    const std::string out = dir + "two.png";
    // A adds 1/1024 a frame, about a quarter of one step of an 8-bit picture. Stored in 8 bits it
    // would be rounded away each time and the count would stay 0, so this also shows that buffers
    // keep finer values.
    run = runTool("render '" + dir + "two' --size 4x4 --frames 10 --out '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const Picture p = load(out);
    ASSERT_EQ(p.width, 4);
    // The photo is read at fixed places, so its part is the same in all pixels. Green takes the
    // red of the upper row at height 0.75 and blue takes the blue of the lower row at 0.25, so
    // both are 1. A photo loaded upside down would give 0 for both.
    expectColour(p, 1, 1, {10.0 / 255.0, 1.0, 1.0}, "B's count, the photo's two rows");

    // The folder from the first import still exists, and a second one must refuse it instead of
    // writing over files that may have been edited.
    run = runTool("import '" + json + "'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(hasLine(run.output, "two is there already")) << run.output;
}

TEST_F(ToolTest, ImportNamesWhatIsMissingAndTheFolderStillBuilds)
{
    // No photo beside the export this time, and a cubemap where the keyboard was.
    std::string text = std::regex_replace(kExport, std::regex(R"("ctype": "keyboard")"), R"("ctype": "cubemap")");
    // A cubemap is sampled by direction, so the lookup needs three coordinates. Both replacements
    // work on the raw JSON text before it is written, and the code strings in it keep their
    // escapes.
    text = std::regex_replace(text, std::regex(R"(texture\(iChannel2, vec2\(0\.5\)\))"), "texture(iChannel2, vec3(0.5))");
    const std::string json = write("lonely.json", text);
    // --out names the folder to write, in place of one named after the JSON file.
    const ToolRun run = runTool("import '" + json + "' --out '" + dir + "folder'");
    // Inputs that cannot be supplied are reported but do not fail the import, so the status is 0
    // and the last check still expects a folder that builds.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(hasLine(run.output, R"(Image: iChannel1 reads Shadertoy's image /media/a/photo\.png, which is not beside the export)"))
        << run.output;
    EXPECT_TRUE(hasLine(run.output, R"(Image: iChannel2 reads the cubemap, which the wallpaper cannot give)")) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(dir) + "folder: ok")) << run.output;
}

// says is a regular expression for what follows "error: ", which is why the brackets around the
// line number are escaped.
struct BadExportCase {
    const char* name;
    const char* text;
    const char* says;
};

class BadExport : public ToolTest, public ::testing::WithParamInterface<BadExportCase> {};

// Each text fails at a different depth: it does not parse, it parses but is something else, or it
// is an export that lacks the pass to draw.
TEST_P(BadExport, IsRefusedAndWritesNothing)
{
    const std::string json = write("bad.json", GetParam().text);
    const ToolRun run = runTool("import '" + json + "'");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(hasLine(run.output, "^" + quoteForRegex(json) + ": error: " + GetParam().says)) << run.output;
    struct stat info;
    // An import names its folder after the file, as two.json gave two above, so bad.json would
    // have left one called bad. stat gives something other than 0 when nothing is there.
    EXPECT_NE(stat((dir + "bad").c_str(), &info), 0) << "no folder for an export that is none";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, BadExport,
    ::testing::Values(BadExportCase{"NotJson", "{\"Shader\": {\n\"renderpass\": [\n}", R"(is not JSON \(line 3\))"},
                      BadExportCase{"NotAnExport", "{\"name\": \"hello\"}", "is JSON, but no Shadertoy export"},
                      BadExportCase{"NoImagePass",
                                    "[{\"renderpass\": [{\"type\": \"buffer\", \"code\": \"\", \"outputs\": [{\"id\": 257}]}]}]",
                                    "is a Shadertoy export without an image pass"}),
    [](const ::testing::TestParamInfo<BadExportCase>& info) { return std::string(info.param.name); });

} // namespace
