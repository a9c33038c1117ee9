/*
 * Turns a command line into one of five verbs on wallpaper shaders: check, render, bench, watch
 * and import. runCli picks the verb from a table, parseArguments sorts the remaining words into
 * positional ones and allowed options, and the verb's own function validates them before it opens
 * a view. check, render and bench then put a Stage on an offscreen view and only after that build
 * the shader, because building needs the GL context. Files that isOurDialectFile turns down go
 * through checkWallpaper instead. Results travel back as the process's exit status.
 */
#include "shadertool/Cli.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/Director.h"
#include "renderer/SurfaceCanvas.h"
#include "renderer/backend/GL.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "shadertool/Cost.h"
#include "shadertool/Desktop.h"
#include "shadertool/OffscreenView.h"
#include "shadertool/Png.h"
#include "shadertool/Render.h"
#include "shadertool/ShaderBuild.h"
#include "shadertool/ShadertoyImport.h"
#include "shadertool/WallpaperCheck.h"
#include "shadertool/WallpaperRender.h"
#include "shadertool/Watch.h"
#include "wallpaper/RenderScale.h"
#include "wallpaper/ShaderNode.h"
#include "wallpaper/Stage.h"

namespace shadertool {

namespace {

// Printed by plain help, and by --help in place of a verb. The exit statuses promised here are
// what the functions below return, so the text has to change with them.
const char* const kOverview =
    "nimbo-shader: check, draw, time and preview Nimbo wallpaper shaders, built exactly as the\n"
    "wallpaper builds them. A file in our own dialect goes to the driver unchanged (GLSL 1.10, the\n"
    "built-in vertex program); a Shadertoy, Book of Shaders or GLSL Sandbox file is wrapped with its\n"
    "inputs (GLSL 3.30); a folder is a wallpaper of several passes (Image.glsl, Buffer A.glsl, ...).\n"
    "\n"
    "usage: nimbo-shader VERB [ARGS...]\n"
    "  check FILE|FOLDER...             build each; name its dialect; print the driver's messages as\n"
    "                                   FILE:LINE:COL, the active inputs and what to change\n"
    "  render FILE --size WxH --time T [--mouse X,Y] [--frames N] [--date D] [--scale S]\n"
    "         --out PICTURE.png         draw one frame as the wallpaper would and write it as a PNG\n"
    "  render FILE --monitors WxH+X+Y,... --time T --out PICTURE.png\n"
    "                                   the same for a desktop of several monitors, each its own picture\n"
    "  bench FILE --size WxH [--frames N] [--scale S]\n"
    "                                   median frame time and its ratio to a solid colour, same run;\n"
    "                                   the GPU time where it can be had, the render scale it chooses\n"
    "  import EXPORT.json [--out FOLDER] turn a Shadertoy JSON export into a wallpaper folder\n"
    "  watch FILE [--size WxH]          preview window; rebuilds the shader whenever the file is saved\n"
    "  help [VERB], VERB --help         this text, or a verb's own\n"
    "\n"
    "exit status: 0 ok, 1 a shader problem (does not build, or an input has a wrong type),\n"
    "             2 a usage error or a file that cannot be read (missing, a directory, ...)\n"
    "\n"
    "Offscreen verbs (check, render, bench) draw into a framebuffer of their own. On Linux they use\n"
    "Mesa's surfaceless EGL when DISPLAY is unset and a hidden GLFW window when it is set;\n"
    "NIMBO_SHADER_GL=egl or NIMBO_SHADER_GL=glfw chooses. On Windows: a hidden GLFW window.\n";

const char* const kCheckHelp =
    "usage: nimbo-shader check FILE|FOLDER...\n"
    "\n"
    "Names each one's dialect first (FILE: dialect: ...). Our own dialect, below, is the wallpaper's\n"
    "nine and every file that declares their inputs. A file with void mainImage(out vec4, in vec2) and\n"
    "no main() is a Shadertoy shader; one that declares u_time, u_resolution, u_mouse, u_delta,\n"
    "u_frame or u_date is The Book of Shaders' (glslViewer's); time, resolution, mouse, surfaceSize,\n"
    "backbuffer or a surfacePosition varying GLSL Sandbox's. Those are wrapped as the wallpaper wraps\n"
    "them (GLSL 3.30, the dialect's inputs declared and written, locals zeroed as WebGL zeroes them);\n"
    "their messages carry the file's own lines. A folder is checked pass by pass, with its\n"
    "wallpaper.toml and images; a channel that gets nothing is a warning (\"uses iChannel1, but no\n"
    "image is given for channel 1\"). A file that does not build gets one line more:\n"
    "  FILE: hint: what to change\n"
    "\n"
    "Our own dialect:\n"
    "Builds each file as the wallpaper does: reads it, cuts the text at its first NUL byte, and\n"
    "compiles it unchanged (no version line: GLSL 1.10) with the built-in vertex program in a\n"
    "compatibility context, then links. Prints, one line each:\n"
    "  FILE:LINE:COL: error: MESSAGE     the driver's compile and link messages\n"
    "  FILE:LINE:COL: warning: ...       an input that gets fewer components than it declares, iChannel0\n"
    "                                    in use, a uniform that is not one of the inputs (all read 0)\n"
    "  FILE:LINE:COL: error: ...         an input cut short (a float iResolution) or not made of floats\n"
    "  FILE: active inputs: iTime (float), ...\n"
    "  FILE: loop period N s: ...        the file's \"// @period N\" line: the wallpaper hands it\n"
    "                                    its clock modulo N (or: no loop period, the plain clock)\n"
    "  FILE: ok | FILE: FAILED (N errors)\n"
    "The inputs and what the wallpaper writes: iResolution, iMouse, center, u_screenSize vec2;\n"
    "iTime float; u_SinTime, u_CosTime vec4; u_MVPMatrix mat4; iChannel0 nothing.\n"
    "\n"
    "exit status: 0 every file builds with no input error, 1 some shader problem, 2 a file could not\n"
    "be read (missing, a directory, no permission).\n";

// The defaults quoted here (1920x1080, time 0) are set by runRender's locals, not by this text.
// The design width rule in numbers: for 1920x1080, 1920 * 320 / 1080 is 568.9, so the design is
// 569x320.
const char* const kRenderHelp =
    "usage: nimbo-shader render FILE|FOLDER --size WxH --time T [--mouse X,Y] [--frames N] [--date D]\n"
    "                           [--scale S [--upscale catmull-rom|bilinear]] --out PICTURE.png\n"
    "       nimbo-shader render FILE --monitors WxH+X+Y[,WxH+X+Y...] --time T [--scale S] --out PICTURE.png\n"
    "\n"
    "Draws one frame as the wallpaper would on a WxH screen (default 1920x1080): the 480 x 320\n"
    "fixed-height design resolution, the wallpaper's own node and uniforms, its clock at T seconds\n"
    "(default 0), which is what it shows T seconds after it was chosen (a file with a loop period\n"
    "gets T modulo the period as iTime, as in the wallpaper) and, with --mouse, a click at X,Y in\n"
    "design points (origin lower-left; the design height is 320, the width ceil(W * 320 / H));\n"
    "without it iMouse is the view's centre.\n"
    "Writes the RGBA frame as a PNG. Prints the shader's problems first, as check does.\n"
    "\n"
    "With --monitors, draws a desktop of several monitors as the wallpaper does: every monitor its\n"
    "own whole picture at its own size (design height 320 on each, iResolution its pixels, center\n"
    "its middle), one program and one clock for all. Offsets are virtual-screen pixels, y down, and\n"
    "may be negative (1280x1024-1280+0 lies left of the primary). The PNG is the desktop's bounding\n"
    "box, black where no monitor is (the gap of an L-shaped layout). --size and --mouse do not apply.\n"
    "\n"
    "The other dialects and folders are drawn by the wallpaper's passes with a fixed clock: N frames\n"
    "1/60 s apart, the last at T (iFrame counts them at 60 a second). A wallpaper whose passes keep a\n"
    "picture (buffers, a backbuffer) draws every frame from 0 by default, anything else just the last;\n"
    "--frames N draws the last N. --date YYYY-MM-DD[THH:MM[:SS]] is the local date at time 0 (iDate,\n"
    "u_date), default now. --mouse is a press at X,Y that is still held: Shadertoy's iMouse is then\n"
    "(x, y, x, -y) in pixels, GLSL Sandbox's mouse X,Y over the design size. --monitors is for our own\n"
    "dialect only.\n"
    "\n"
    "With --scale S (above 0, at most 1; our own dialect), draws as the wallpaper does at render scale S:\n"
    "the shader fills a picture of S times the size (iResolution and u_screenSize are that size,\n"
    "rounded), which is then upscaled to the full size with the wallpaper's filter: Catmull-Rom on a\n"
    "GPU, bilinear on a software renderer (llvmpipe), where each fetch is dear. --upscale catmull-rom\n"
    "or --upscale bilinear chooses one, for comparison.\n"
    "\n"
    "exit status: 0 written, 1 the shader does not build (nothing written) or has an input error\n"
    "(written anyway), 2 usage error, unreadable file, or the PNG could not be written.\n";

const char* const kBenchHelp =
    "usage: nimbo-shader bench FILE --size WxH [--frames N] [--scale S]\n"
    "\n"
    "Times FILE and a solid-colour shader at the same size in one run, in alternating blocks of\n"
    "frames through the wallpaper's own frame (Director, node, uniforms), each frame ended with\n"
    "glFinish; prints both medians of N frames (default 60) and their ratio. Where the driver has\n"
    "timer queries (a GPU; not llvmpipe, whose queries miss its rasterising threads) it prints the\n"
    "GPU's time too. Then it finds the render scale the wallpaper would choose at that size: it draws\n"
    "at a scale, hands what the frames cost to the wallpaper's own choice (a quarter of 1/60 s a\n"
    "frame, with its steps, hysteresis and floor) as if they came at 60 frames a second, and follows\n"
    "it until it settles; it prints the scale and what a frame costs there (our own dialect).\n"
    "--scale S times both at render scale S. Budgets are quoted as the ratio at 1920x1080 on\n"
    "llvmpipe with two threads:\n"
    "  LP_NUM_THREADS=2 taskset -c 0,1 nimbo-shader bench FILE --size 1920x1080\n"
    "The machine's load shows in the figures: run it two or three times.\n"
    "\n"
    "exit status: 0 measured, 1 the shader does not build, 2 usage or file error.\n";

const char* const kWatchHelp =
    "usage: nimbo-shader watch FILE [--size WxH]\n"
    "       test hooks: [--frames N] [--exit-after-rebuilds N] [--snapshot PICTURE.png]\n"
    "\n"
    "Opens a resizable preview window (default 960x640) that draws the shader live as the\n"
    "wallpaper does (the real clock, a left-button drag moves iMouse) and checks the file's content\n"
    "every 250 ms. On each change it rebuilds: the errors go to the terminal as check prints them;\n"
    "a broken save leaves the last good program on screen. One status line per build:\n"
    "  built ok | build failed | rebuilt ok | rebuild failed, keeping last good program |\n"
    "  rebuild failed, nothing good to keep\n"
    "--frames N stops after N frames, --exit-after-rebuilds N after N rebuilds, and --snapshot\n"
    "writes the first frame after each build to PICTURE.png before its status line is printed.\n"
    "\n"
    "exit status: 0 the last build was good, 1 it was not, 2 usage error, unreadable file, no window.\n";

const char* const kImportHelp =
    "usage: nimbo-shader import EXPORT.json [--out FOLDER]\n"
    "\n"
    "Turns a Shadertoy export (the JSON its site and its API hand out: {\"Shader\": {...}}, the shader\n"
    "object itself, or a list of them) into a wallpaper folder: Image.glsl, Buffer A.glsl to Buffer\n"
    "D.glsl, Common.glsl and wallpaper.toml, with each pass's channels as they were. FOLDER defaults\n"
    "to the export's name without .json, beside it; it must not exist yet, or be empty. An image\n"
    "channel takes the file of the same name beside the export (Shadertoy's /media/a/NAME.png ->\n"
    "NAME.png), copied into the folder. What the wallpaper cannot give (keyboard, sound, video, webcam,\n"
    "cubemaps, volumes, Shadertoy's own images when they are not there) gets one line each: that\n"
    "channel reads black, and the folder's wallpaper.toml names what is missing. Then it checks the\n"
    "folder as check does.\n"
    "\n"
    "exit status: 0 imported and it builds, 1 imported but a pass does not build, 2 usage error, an\n"
    "export that cannot be read or is no Shadertoy export, or a folder that cannot be written.\n";

// Finds a verb's own help text by exact, case-sensitive name, or null for a name that has none.
// runCli leans on the null to refuse "help foo", but prints the text for --help without testing
// it, so each verb in its table needs a branch here.
const char* helpFor(const std::string& verb)
{
    if (verb == "check")
        return kCheckHelp;
    if (verb == "render")
        return kRenderHelp;
    if (verb == "bench")
        return kBenchHelp;
    if (verb == "watch")
        return kWatchHelp;
    if (verb == "import")
        return kImportHelp;
    return nullptr;
}

// Reports a mistake in the command line on stderr and gives back the status, so that callers can
// return the call itself. An empty verb stands for a mistake made before a verb was known: the
// second line then reads "see: nimbo-shader --help", while render gives "see: nimbo-shader render
// --help".
int usageError(const std::string& verb, const std::string& message)
{
    std::fprintf(stderr, "nimbo-shader%s%s: %s\n", verb.empty() ? "" : " ", verb.c_str(), message.c_str());
    std::fprintf(stderr, "see: nimbo-shader %s--help\n", verb.empty() ? "" : (verb + " ").c_str());
    return kExitUsage;
}

// Reads WxH by counting sscanf's conversions: "1920x1080" fills three, while "1920x" stops at two
// and "1920x1080p" reaches the fourth, so both are refused. The caller's width and height may
// already be overwritten when it returns false; callers give up at once then.
bool parseSize(const std::string& text, int& width, int& height)
{
    char x = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || (x != 'x' && x != 'X'))
        return false;
    return width >= 1 && height >= 1 && width <= OffscreenView::kMaxSide && height <= OffscreenView::kMaxSide;
}

// Accepts text only when strtod uses all of it: "1.5" passes, "1.5s" leaves end on the s and
// fails.
bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // An empty text needs its own test, since strtod then leaves end at the terminator, as it does
    // after a full read. value == value is false only for NaN, which strtod reads from the word
    // "nan" and which would slip through range tests such as time < 0.
    return !text.empty() && end && *end == '\0' && value == value;
}

// Whole numbers from 0 up, in base 10 only, so "010" is ten and "0x10" stops at the x and fails.
// Zero passes here; callers that need at least one, or have an upper limit, test that themselves.
bool parseCount(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0' && value >= 0;
}

// Splits at the first comma and lets parseNumber judge both halves, so "240,160" gives (240, 160),
// "240," fails on its empty half and "1,2,3" on the comma left in the second. The point is written
// only on success.
bool parsePoint(const std::string& text, cocos2d::Vec2& point)
{
    const std::size_t comma = text.find(',');
    double x = 0.0, y = 0.0;
    if (comma == std::string::npos || !parseNumber(text.substr(0, comma), x) || !parseNumber(text.substr(comma + 1), y))
        return false;
    point = cocos2d::Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

// How render draws: at a render scale, upscaled with a filter, as the wallpaper does.
struct Scaling {
    float scale = 1.0f;
    // Tells an explicit --upscale from the default. While it is false, applyTo leaves the canvas
    // with the filter it already has and the field below is not used.
    bool filterGiven = false;
    // runRender relies on this initial value: for "catmull-rom" it sets filterGiven alone.
    cocos2d::UpscaleFilter filter = cocos2d::UpscaleFilter::CatmullRom;

    // Fixes the scale of one monitor of the session; renderDesktop calls it for every monitor,
    // since scale and canvas are looked up by monitor id. It has to run before the frame that is
    // to be captured.
    void applyTo(WallpaperSession& session, MonitorId monitor) const
    {
        session.fixScale(monitor, scale);
        cocos2d::SurfaceCanvas* canvas = session.canvasOf(monitor);
        if (canvas && filterGiven)
            canvas->upscaler().setFilter(filter);
    }
};

// "2025-01-15" or "2025-01-15T10:30[:45]", local time.
bool parseDate(const std::string& text, std::time_t& when)
{
    std::tm tm{};
    int hour = 0, minute = 0, second = 0;
    char rest = 0;
    // The count tells the forms apart: 3 is a bare date, 5 adds hours and minutes, 6 seconds. 4
    // would be an hour without minutes and 7 means text after the seconds; both are refused.
    const int n = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &hour,
                              &minute, &second, &rest);
    // A count of 3 with a T in the text is a time that could not be read, such as "2025-01-15T";
    // without this test it would pass as midnight.
    if (!(n == 3 || n == 5 || n == 6) || (n == 3 && text.find('T') != std::string::npos))
        return false;
    // Ranges are tested while the fields still hold the numbers as typed, before they are shifted
    // to what std::tm wants. mktime would otherwise carry an excess onward, turning hour 25 into
    // one o'clock the next day.
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || hour > 23 || minute > 59 || second > 59 ||
        hour < 0 || minute < 0 || second < 0 || tm.tm_year < 1900 || tm.tm_year > 9999)
        return false;
    // std::tm counts years from 1900 and months from 0: 2025-01-15 becomes year 125, month 0, day
    // 15.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date; the 0
    // left by tm{} would claim that it does not.
    tm.tm_isdst = -1;
    when = std::mktime(&tm);
    return when != static_cast<std::time_t>(-1);
}

// A verb's arguments: positional ones, and "--name value" options from an allowed list.
struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    bool help = false;

    // Gives null when the option is absent, which differs from an empty value. Names are asked for
    // with their dashes. The first match wins, so a repeated option keeps its first value. The
    // pointer leads into options and holds while that vector is not changed.
    const std::string* option(const std::string& name) const
    {
        for (const auto& o : options)
            if (o.first == name)
                return &o.second;
        return nullptr;
    }
};

// Sorts the words after the verb into out. On failure the message has been printed and error holds
// the status to exit with; on success error is left alone. For render, "a.glsl --size 64x64" gives
// one positional argument and the pair (--size, 64x64).
bool parseArguments(const std::string& verb, int argc, char** argv, const std::vector<std::string>& allowed,
                    Arguments& out, int& error)
{
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad option later on the line is still a usage
            // error.
            out.help = true;
            continue;
        }
        // Only words that start with two dashes and go on are options. A lone "--", and a single
        // dash with anything but h, fall through to the positional arguments.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            bool known = false;
            for (const std::string& name : allowed)
                known = known || name == arg;
            if (!known) {
                error = usageError(verb, "unknown option " + arg);
                return false;
            }
            // The value is the next word, whatever it looks like: "--mouse -5,10" works, and a
            // --help standing there is taken as the value. This test keeps the read below from
            // going past the last argument.
            if (i + 1 >= argc) {
                error = usageError(verb, arg + " needs a value");
                return false;
            }
            out.options.emplace_back(arg, argv[++i]);
            continue;
        }
        out.positional.push_back(arg);
    }
    return true;
}

// A stage on an offscreen view of the given size; prints why when there is none.
OffscreenView* openView(int width, int height)
{
    std::string error;
    OffscreenView* view = OffscreenView::create(width, height, error);
    if (!view)
        std::fprintf(stderr, "nimbo-shader: %s\n", error.c_str());
    return view;
}

// For render and bench: the problems only, not the inputs and verdict lines of check.
void printProblems(const BuildReport& report)
{
    // Notes count here too: a report that is ok but carries one is still printed. A report with
    // nothing to say prints nothing, leaving the verb's result line alone on stdout.
    if (!report.ok() || report.count(Severity::Warning) > 0 || report.count(Severity::Note) > 0) {
        printReport(report, stdout);
    }
}

// For render and bench, which need a program to draw: prints the file's problems and gives the
// exit status when it did not build, 0 when it did.
int stopUnlessBuilt(const BuildReport& report)
{
    printProblems(report);
    if (report.outcome == BuildReport::Outcome::FileError)
        return kExitUsage;
    if (report.outcome != BuildReport::Outcome::Built)
        return kExitShaderProblem;
    // A program that built with input errors also gets 0: it can be drawn, and render asks
    // report.ok() at the end for its final status.
    return 0;
}

int runCheck(const Arguments& args)
{
    if (args.positional.empty())
        return usageError("check", "no shader file given");
    // No picture is read back here, so the view can be small; it is needed because compiling takes
    // a current GL context.
    OffscreenView* view = openView(64, 64);
    if (!view)
        return kExitUsage;
    Stage stage(view);
    int code = kExitOk;
    for (const std::string& file : args.positional) {
        if (isOurDialectFile(file)) {
            BuildReport report = buildShaderFile(file);
            printReport(report, stdout);
            report.node.reset();
            // The statuses rise with severity (0, 1, 2), so the maximum is the worst so far: a
            // file that fails to build and one that cannot be read give 2 in either order.
            code = std::max(code, exitCodeFor({&report}));
        } else {
            const WallpaperCheck check = checkWallpaper(file);
            printWallpaperCheck(check, stdout);
            // FileError is asked first, because ok() alone does not tell an unreadable file from a
            // shader that fails.
            const int status = check.outcome == BuildReport::Outcome::FileError ? kExitUsage
                               : check.ok()                                     ? kExitOk
                                                                                : kExitShaderProblem;
            code = std::max(code, status);
        }
    }
    return code;
}

// For render and bench of the other dialects and folders: the check, when it has a problem or a
// warning (what the wrapper did is check's to say); the exit status when it did not build, 0 when it did.
int stopUnlessWallpaperBuilt(const WallpaperCheck& check)
{
    // Unlike printProblems, this stays silent when there are only notes.
    if (!check.ok() || check.count(Severity::Warning) > 0)
        printWallpaperCheck(check, stdout);
    if (check.outcome == BuildReport::Outcome::FileError)
        return kExitUsage;
    if (check.outcome != BuildReport::Outcome::Built)
        return kExitShaderProblem;
    return 0;
}

// Draws a shader of another dialect, or a folder, under a FixedClock and writes the last frame. A
// null mouse means no press; frames 0 means that the count is left to framesNeeded. runRender has
// already made sure that the frames asked for fit between 0 and time.
int renderOtherDialect(const std::string& file, int width, int height, double time, long frames, std::time_t start,
                       const cocos2d::Vec2* mouse, const std::string& out)
{
    OffscreenView* view = openView(width, height);
    if (!view)
        return kExitUsage;
    Stage stage(view);
    const WallpaperCheck check = checkWallpaper(file);
    if (const int failed = stopUnlessWallpaperBuilt(check))
        return failed;
    FixedClock clock;
    clock.time = time;
    // A count from the command line wins; otherwise the plan and the time decide. With --time 2
    // --frames 4 the frames fall at 1.95, 1.967, 1.983 and 2 s, and the picture is the last one.
    clock.frames = frames > 0 ? frames : framesNeeded(check.plan, time);
    clock.start = start;
    clock.click = mouse != nullptr;
    if (mouse)
        clock.mouse = *mouse;
    clock.period = check.period.valid() ? check.period.seconds : 0.0;
    const cocos2d::Size design = view->getDesignResolutionSize();
    std::vector<unsigned char> pixels;
    std::string error;
    if (!renderWallpaper(check.plan, *view, design, clock, pixels, error)) {
        std::fprintf(stderr, "nimbo-shader render: %s\n", error.c_str());
        return kExitShaderProblem;
    }
    if (!writePng(out, width, height, pixels)) {
        std::fprintf(stderr, "nimbo-shader render: cannot write %s\n", out.c_str());
        return kExitUsage;
    }
    // Frames are counted from 0, so the last is frames - 1. frameOf is asked for that frame's
    // inputs so that the line printed below shows the time and pointer worked out from the clock,
    // not the raw options.
    const FrameInputs last = frameOf(clock, clock.frames - 1, cocos2d::Size(float(width), float(height)), design);
    std::printf("wrote %s (%dx%d, design %gx%g, %s, iTime %g, %ld frame%s, iMouse %g,%g)\n", out.c_str(), width, height,
                static_cast<double>(design.width), static_cast<double>(design.height), dialectName(check.dialect),
                static_cast<double>(last.time), clock.frames, clock.frames == 1 ? "" : "s",
                static_cast<double>(last.pointer.position.x), static_cast<double>(last.pointer.position.y));
    return check.ok() ? kExitOk : kExitShaderProblem;
}

// Draws all monitors in one session, reads each one's picture and joins them in one PNG. monitors
// must not be empty, as its first entry supplies the stage's own view, whose context the other
// views share. Index i means the same monitor in monitors, views, ids, nodes and pictures.
int renderDesktop(const std::string& file, const std::vector<MonitorRect>& monitors, double time,
                  const Scaling& scaling, const std::string& out)
{
    OffscreenView* first = openView(monitors[0].width, monitors[0].height);
    if (!first)
        return kExitUsage;
    Stage stage(first);
    BuildReport report = buildShaderFile(file);
    if (const int failed = stopUnlessBuilt(report))
        return failed;

    // Sized up front so that the callback can fill a monitor's slot by index, in whatever order
    // the monitors are drawn.
    std::vector<std::vector<unsigned char>> pictures(monitors.size());
    std::vector<std::string> designs;
    {
        // The first monitor is the stage's own; each other one is a framebuffer in its context with
        // a node of its own, whose program the first node's build already made.
        WallpaperSession& session = stage.session();
        std::vector<OffscreenView*> views{first};
        std::vector<MonitorId> ids{stage.monitor()};
        std::vector<ShaderNode*> nodes{report.node.get()};
        for (std::size_t i = 1; i < monitors.size(); ++i) {
            std::string error;
            OffscreenView* view = OffscreenView::createSharing(monitors[i].width, monitors[i].height, first, error);
            // A node is made only when the view was, so a null node covers both failures, and the
            // message tells them apart by view.
            ShaderNode* node = view ? ShaderNode::fromShaderFiles("", file) : nullptr;
            if (!node) {
                std::fprintf(stderr, "nimbo-shader: %s\n", view ? "out of memory" : error.c_str());
                return kExitUsage;
            }
            views.push_back(view);
            ids.push_back(session.addMonitor(view, formatMonitor(monitors[i])));
            nodes.push_back(node);
            cocos2d::Scene* scene = cocos2d::Scene::create();
            scene->addChild(node);
            session.showScene(ids.back(), scene);
        }
        for (MonitorId id : ids)
            scaling.applyTo(session, id);

        // Order matters from here on: one frame is run first, then the clocks are set to time,
        // then the capture is installed and a second frame drawn. Only that second frame is read,
        // so the pictures all show the same moment.
        stage.show(nodes[0]);
        stage.frame();
        for (ShaderNode* node : nodes)
            Stage::advance(node, time);
        cocos2d::Renderer* renderer = stage.director()->getRenderer();
        // The renderer names the surface it has just drawn; its place in ids is the monitor's
        // index. A surface that is not in the list is ignored.
        stage.setAfterDraw([&] {
            const auto drawn = std::find(ids.begin(), ids.end(), renderer->frame().surfaceId);
            if (drawn != ids.end()) {
                const auto i = static_cast<std::size_t>(drawn - ids.begin());
                pictures[i] = views[i]->readPixels();
            }
        });
        stage.frame();
        // The callback holds references to locals of this block, so it is taken out before they
        // go.
        stage.setAfterDraw(nullptr);
        // The session lists its monitors in the order they came, which is the layout's.
        const std::vector<MonitorStatus> status = session.status();
        // Collected before the monitors are removed, since the design sizes are needed for the
        // line printed after the block.
        for (std::size_t i = 0; i < status.size(); ++i)
            designs.push_back(formatMonitor(monitors[i]) + " design " + std::to_string(status[i].designWidth) + "x" +
                              std::to_string(status[i].designHeight));
        // The monitors' views go before the stage ends the Director; the first, whose context the
        // others share, last.
        for (std::size_t i = ids.size(); i-- > 1;)
            session.removeMonitor(ids[i]);
    }

    // Offsets may be negative, so the box has an origin of its own. For 1920x1080+0+0 with
    // 1280x1024-1280+0 it is 3200x1080 at -1280+0, the form the %+d pair prints below.
    const MonitorRect box = boundingBox(monitors);
    if (!writePng(out, box.width, box.height, composeDesktop(monitors, pictures))) {
        std::fprintf(stderr, "nimbo-shader render: cannot write %s\n", out.c_str());
        return kExitUsage;
    }
    std::printf("wrote %s (%dx%d desktop at %+d%+d, iTime %g;", out.c_str(), box.width, box.height, box.x, box.y,
                static_cast<double>(report.node.get()->getElapsed()));
    for (std::size_t i = 0; i < designs.size(); ++i)
        std::printf("%s %s", i ? "," : "", designs[i].c_str());
    std::printf(")\n");
    return report.ok() ? kExitOk : kExitShaderProblem;
}

// Validates the options before a view is opened, then takes one of three paths: renderDesktop for
// --monitors, renderOtherDialect for files outside our own dialect, and the single frame drawn at
// the end of this function.
int runRender(const Arguments& args)
{
    if (args.positional.size() != 1)
        return usageError("render", "give exactly one shader file");
    Scaling scaling;
    if (const std::string* text = args.option("--scale")) {
        double scale = 0.0;
        if (!parseNumber(*text, scale) || !(scale > 0.0) || scale > 1.0)
            return usageError("render", "--scale wants a render scale above 0 and at most 1, e.g. 0.7");
        scaling.scale = static_cast<float>(scale);
    }
    if (const std::string* text = args.option("--upscale")) {
        scaling.filterGiven = true;
        if (*text == "bilinear")
            scaling.filter = cocos2d::UpscaleFilter::Bilinear;
        else if (*text != "catmull-rom")
            return usageError("render", "--upscale wants catmull-rom or bilinear");
    }
    // Handled apart and first, because the layout brings its own sizes and several options make no
    // sense with it: --size, --mouse, --frames and --date are refused by name rather than ignored.
    if (const std::string* layout = args.option("--monitors")) {
        std::vector<MonitorRect> monitors;
        double time = 0.0;
        const std::string* out = args.option("--out");
        if (!out || out->empty())
            return usageError("render", "--out PICTURE.png is required");
        if (args.option("--size") || args.option("--mouse"))
            return usageError("render", "--monitors gives the sizes; --size and --mouse do not go with it");
        if (!parseMonitors(*layout, monitors))
            return usageError("render", "--monitors wants WxH+X+Y[,WxH+X+Y...], e.g. 1920x1080+0+0,1280x1024+1920+0 "
                                        "(1 to 16384 a side, the whole desktop too)");
        if (const std::string* t = args.option("--time"); t && (!parseNumber(*t, time) || time < 0.0))
            return usageError("render", "--time wants seconds, 0 or more");
        if (!isOurDialectFile(args.positional[0]))
            return usageError("render", "--monitors draws our own dialect only: render the others one size at a time");
        if (args.option("--frames") || args.option("--date"))
            return usageError("render", "--frames and --date do not go with --monitors");
        return renderDesktop(args.positional[0], monitors, time, scaling, *out);
    }
    int width = 1920, height = 1080;
    double time = 0.0;
    cocos2d::Vec2 mouse;
    const std::string* out = args.option("--out");
    if (!out || out->empty())
        return usageError("render", "--out PICTURE.png is required");
    // 0 means not given. The range below starts at 1, so a typed 0 cannot be mistaken for it.
    long frames = 0;
    const std::string* framesText = args.option("--frames");
    if (framesText && (!parseCount(*framesText, frames) || frames < 1 || frames > 100000))
        return usageError("render", "--frames wants a count from 1 to 100000");
    std::time_t start = std::time(nullptr);
    if (const std::string* date = args.option("--date"); date && !parseDate(*date, start))
        return usageError("render", "--date wants YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], e.g. 2025-01-15T12:00");
    if (const std::string* size = args.option("--size"); size && !parseSize(*size, width, height))
        return usageError("render", "--size wants WxH, e.g. 1920x1080 (1 to 16384 a side)");
    if (const std::string* t = args.option("--time"); t && (!parseNumber(*t, time) || time < 0.0))
        return usageError("render", "--time wants seconds, 0 or more");
    const std::string* mouseText = args.option("--mouse");
    if (mouseText && !parsePoint(*mouseText, mouse))
        return usageError("render", "--mouse wants X,Y in design points, e.g. 240,160");
    const bool ours = isOurDialectFile(args.positional[0]);
    // With a count but no time, the run starts at 0: 61 frames end at 60/60 = 1 s.
    if (frames > 0 && !args.option("--time"))
        time = static_cast<double>(frames - 1) * kFrameSeconds;
    // The first frame must not fall before 0. 61 frames need a time of 1 s, so --time 0.5 is
    // refused; the 1e-9 lets --time 1 pass should the product round to slightly more than 1.
    if (frames > 1 && time + 1e-9 < static_cast<double>(frames - 1) * kFrameSeconds)
        return usageError("render", "--frames N needs a --time of at least (N - 1) / 60 s");
    if (!ours && scaling.scale < 1.0f)
        return usageError("render", "--scale draws our own dialect as the wallpaper does; the others at full size");
    if (!ours)
        return renderOtherDialect(args.positional[0], width, height, time, frames, start, mouseText ? &mouse : nullptr,
                                  *out);
    // Complains only about a path that exists. A missing file goes on to the build below, whose
    // report names the real trouble, a file that cannot be read.
    if ((framesText || args.option("--date")) && cocos2d::FileUtils::getInstance()->getPathInfo(args.positional[0]).exists)
        return usageError("render", "--frames and --date are for the other dialects: our own draws one frame");

    OffscreenView* view = openView(width, height);
    if (!view)
        return kExitUsage;
    Stage stage(view);
    BuildReport report = buildShaderFile(args.positional[0]);
    if (const int failed = stopUnlessBuilt(report))
        return failed;

    ShaderNode* node = report.node.get();
    // Set before renderFrame, or the frame would be drawn at whatever scale the session had.
    scaling.applyTo(stage.session(), stage.monitor());
    const std::vector<unsigned char> pixels = renderFrame(stage, *view, node, time, mouseText ? &mouse : nullptr);

    if (!writePng(*out, width, height, pixels)) {
        std::fprintf(stderr, "nimbo-shader render: cannot write %s\n", out->c_str());
        return kExitUsage;
    }
    const cocos2d::Size design = view->getDesignResolutionSize();
    const cocos2d::Vec2 pointer = mouseText ? mouse : node->getViewCentre();
    std::printf("wrote %s (%dx%d, design %gx%g, iTime %g, iMouse %g,%g", out->c_str(), width, height,
                static_cast<double>(design.width), static_cast<double>(design.height),
                static_cast<double>(node->getElapsed()), static_cast<double>(pointer.x),
                static_cast<double>(pointer.y));
    const cocos2d::SurfaceCanvas* canvas = stage.session().canvasOf(stage.monitor());
    // A scale below 1 is a request; scaledFrame tells whether the canvas could follow it. For 0.7
    // at 1920x1080 the line names 1344x756, the size the shader saw as iResolution.
    if (scaling.scale < 1.0f && canvas && canvas->scaledFrame()) {
        const cocos2d::Size drawn =
            cocos2d::SurfaceCanvas::scaledSize(cocos2d::Size(static_cast<float>(width), static_cast<float>(height)),
                                               scaling.scale);
        std::printf(", scale %g: drawn at %gx%g, upscaled with %s", static_cast<double>(scaling.scale),
                    static_cast<double>(drawn.width), static_cast<double>(drawn.height),
                    canvas->upscaler().filter() == cocos2d::UpscaleFilter::Bilinear ? "bilinear" : "Catmull-Rom");
    } else if (scaling.scale < 1.0f) {
        std::printf(", drawn at full size: this driver has no framebuffer objects to draw at scale %g",
                    static_cast<double>(scaling.scale));
    }
    std::printf(")\n");
    return report.ok() ? kExitOk : kExitShaderProblem;
}

// Times the shader against a solid colour in one run, so that load on the machine falls on both,
// then for our own dialect follows the wallpaper's choice of render scale.
int runBench(const Arguments& args)
{
    if (args.positional.size() != 1)
        return usageError("bench", "give exactly one shader file");
    int width = 1920, height = 1080;
    long frames = 60;
    if (const std::string* size = args.option("--size"); size && !parseSize(*size, width, height))
        return usageError("bench", "--size wants WxH, e.g. 1920x1080 (1 to 16384 a side)");
    if (const std::string* n = args.option("--frames"); n && (!parseCount(*n, frames) || frames < 1 || frames > 100000))
        return usageError("bench", "--frames wants a count from 1 to 100000");

    double scale = 1.0;
    if (const std::string* text = args.option("--scale"); text && (!parseNumber(*text, scale) || !(scale > 0.0) || scale > 1.0))
        return usageError("bench", "--scale wants a render scale above 0 and at most 1, e.g. 0.7");

    OffscreenView* view = openView(width, height);
    if (!view)
        return kExitUsage;
    Stage stage(view);
    // The other dialects end inside this block: they get the cost and the ratio, but no search for
    // a render scale.
    if (!isOurDialectFile(args.positional[0])) {
        const WallpaperCheck check = checkWallpaper(args.positional[0]);
        if (const int failed = stopUnlessWallpaperBuilt(check))
            return failed;
        Cost cost;
        std::string error;
        if (!measureWallpaperCost(check.plan, *view, view->getDesignResolutionSize(), static_cast<int>(frames), cost,
                                  error)) {
            std::fprintf(stderr, "nimbo-shader bench: %s\n", error.c_str());
            return kExitShaderProblem;
        }
        std::printf("%s %dx%d: %.3f ms a frame, solid colour %.3f ms, ratio %.2f (medians of %d frames each)\n",
                    check.path.c_str(), width, height, cost.shaderMs, cost.solidMs, cost.ratio(), cost.frames);
        return kExitOk;
    }
    BuildReport report = buildShaderFile(args.positional[0]);
    if (const int failed = stopUnlessBuilt(report))
        return failed;
    // The baseline is built in, so when it fails the file on the command line is not to blame: the
    // report goes to stderr and the status is not the one for shader problems.
    BuildReport solid = buildSolidColour();
    if (solid.outcome != BuildReport::Outcome::Built) {
        printReport(solid, stderr);
        return kExitUsage;
    }

    // Fixed for the monitor, so that shader and baseline are timed at the same scale and the ratio
    // compares like with like.
    stage.session().fixScale(stage.monitor(), static_cast<float>(scale));
    const Cost cost = measureCost(stage, report.node.get(), solid.node.get(), static_cast<int>(frames));
    // 0 takes the fixed scale back; chooseScale below has to be free to move it.
    stage.session().fixScale(stage.monitor(), 0.0f);
    std::printf("%s %dx%d", report.file.c_str(), width, height);
    if (scale < 1.0)
        std::printf(" at scale %g", scale);
    std::printf(": %.3f ms a frame, solid colour %.3f ms, ratio %.2f (medians of %d frames each)\n", cost.shaderMs,
                cost.solidMs, cost.ratio(), cost.frames);

    // The scale is chosen from a node of its own: the measured one stays with its scene.
    BuildReport again = buildShaderFile(args.positional[0]);
    const ScaleChoice choice = chooseScale(stage, again.node.get());
    // Leaves before front() and back() are used, which need at least one step. The measurement
    // above has been printed, so the status is still ok.
    if (choice.steps.empty())
        return kExitOk;
    const ScaleChoice::Step& first = choice.steps.front();
    // Without a GPU time the line gives one of two reasons: the driver has timer queries but they
    // were not used, or it has none.
    if (choice.gpuTime)
        std::printf("GPU time: %.3f ms a frame at full size (timer queries)\n", first.totalMs);
    else
        std::printf("GPU time: not measured (%s): frames timed on the clock\n",
                    cocos2d::gl::hasTimerQueries() ? "a software renderer, whose timer queries miss its threads"
                                                   : "no timer queries");
    // floorFor gives an index into kSteps, not a scale, hence the lookup. The last step tried is
    // the one the choice settled on, so back() supplies both the scale and its cost.
    std::printf("render scale the budget chooses (%.2f ms a frame, a quarter of 1/60 s; lowest %g): %g, %.3f ms a frame "
                "there (",
                choice.budgetMs, static_cast<double>(RenderScale::kSteps[RenderScale::floorFor(again.lowest.scale)]),
                static_cast<double>(choice.steps.back().scale), choice.steps.back().totalMs);
    for (std::size_t i = 0; i < choice.steps.size(); ++i) {
        const ScaleChoice::Step& step = choice.steps[i];
        std::printf("%s%g: %.3f ms", i ? ", then " : "tried ", static_cast<double>(step.scale), step.totalMs);
        // Below full size the total also holds the upscaling, so the shader's part is named
        // separately.
        if (step.scale < 1.0f)
            std::printf(" of which the shader %.3f", step.scaledMs);
    }
    std::printf(")\n");
    return kExitOk;
}

// Turns the arguments into WatchOptions and leaves the window, the rebuilding and the exit status
// to runWatch. What is not given keeps the value WatchOptions starts with.
int runWatchVerb(const Arguments& args)
{
    if (args.positional.size() != 1)
        return usageError("watch", "give exactly one shader file");
    WatchOptions options;
    options.file = args.positional[0];
    if (!isOurDialectFile(options.file))
        return usageError("watch", "watch previews our own dialect for now: check and render take the others");
    if (const std::string* size = args.option("--size"); size && !parseSize(*size, options.width, options.height))
        return usageError("watch", "--size wants WxH, e.g. 960x640");
    long n = 0;
    if (const std::string* frames = args.option("--frames")) {
        if (!parseCount(*frames, n))
            return usageError("watch", "--frames wants a count");
        options.maxFrames = n;
    }
    if (const std::string* rebuilds = args.option("--exit-after-rebuilds")) {
        // The upper limit keeps the value well inside int for the cast below.
        if (!parseCount(*rebuilds, n) || n > 1000000)
            return usageError("watch", "--exit-after-rebuilds wants a count");
        options.exitAfterRebuilds = static_cast<int>(n);
    }
    if (const std::string* snapshot = args.option("--snapshot"))
        options.snapshot = *snapshot;
    return runWatch(options);
}

int runImportVerb(const Arguments& args)
{
    if (args.positional.size() != 1)
        return usageError("import", "give exactly one Shadertoy export (a .json file)");
    const std::string* out = args.option("--out");
    // An explicit empty name is refused because an empty string is what tells runImport, below,
    // that no folder was given.
    if (out && out->empty())
        return usageError("import", "--out wants a folder");
    return runImport(args.positional[0], out ? *out : std::string());
}

} // namespace

// argv[1] is the verb and the rest belongs to it. Returns the exit status; a line without a verb,
// or with an unknown one, is a usage error.
int runCli(int argc, char** argv)
{
    if (argc < 2)
        return usageError("", "no verb given (check, render, bench, import, watch, help)");
    const std::string verb = argv[1];
    if (verb == "help" || verb == "--help" || verb == "-h") {
        // "help" alone prints the overview, "help render" that verb's text. "help help" is
        // refused, as helpFor knows the five real verbs only.
        const char* text = argc > 2 ? helpFor(argv[2]) : nullptr;
        if (argc > 2 && !text)
            return usageError("", std::string("no verb called ") + argv[2]);
        std::fputs(text ? text : kOverview, stdout);
        return kExitOk;
    }

    // One row per verb: the options it takes, dashes included, and the function that runs it. A
    // new verb needs a row here, a text in helpFor and a mention in kOverview and in the two
    // messages that list the verbs.
    struct Verb {
        const char* name;
        std::vector<std::string> options;
        int (*run)(const Arguments&);
    };
    const Verb verbs[] = {
        {"check", {}, runCheck},
        {"render", {"--size", "--monitors", "--time", "--mouse", "--frames", "--date", "--scale", "--upscale", "--out"},
         runRender},
        {"bench", {"--size", "--frames", "--scale"}, runBench},
        {"import", {"--out"}, runImportVerb},
        {"watch", {"--size", "--frames", "--exit-after-rebuilds", "--snapshot"}, runWatchVerb},
    };
    for (const Verb& v : verbs) {
        if (verb != v.name)
            continue;
        Arguments args;
        int error = kExitUsage;
        if (!parseArguments(verb, argc - 2, argv + 2, v.options, args, error))
            return error;
        // Help wins over missing arguments: "render --help" needs no file, because the verb's
        // function, where that is checked, is not called.
        if (args.help) {
            std::fputs(helpFor(verb), stdout);
            return kExitOk;
        }
        return v.run(args);
    }
    return usageError("", "unknown verb " + verb + " (check, render, bench, import, watch, help)");
}

} // namespace shadertool
