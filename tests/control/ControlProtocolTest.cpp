/*
 * Follows a control command through its stages without a socket: command line words become one
 * request line, the line is parsed and applied to a target, and the reply is split into outcome
 * and text. FakeTarget plays the running wallpaper; its outputs start on wallpapers 4 and 1, and
 * the tests of refused requests look for those numbers to prove that nothing changed. The tables
 * hold replies and errors word for word, so changing a message in the protocol means changing it
 * here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/ControlProtocol.h"

namespace {

// Two outputs, as a running wallpaper reports them; records what requests do to it.
const char* const kPlasma = "/home/u/.local/share/nimbo-wallpaper/shaders/Plasma.glsl";

// Requests reach it through the ControlTarget interface, while the tests set up and inspect its
// public fields directly. Each test makes its own, as requests leave their changes behind.
class FakeTarget : public ControlTarget {
public:
    // After the name and size come the wallpaper's index, its file, the drawing and failed flags
    // and the frame count. Scale, measured rate and limit are left to their defaults, which the
    // query test sees as 1, 0.0 and 60.
    std::vector<OutputStatus> outputs{
        {"DP-1", 2560, 1440, 4, "", true, false, 120},
        {"HDMI-A-1", 1920, 1080, 1, "", false, false, 7},
    };
    bool quitAsked = false;
    std::string brokenProblem;  // what showing Mandelbrot gives, when it is broken

    std::vector<OutputStatus> outputStatus() const override { return outputs; }
    bool showWallpaper(int32_t wallpaper, const std::string& output, std::string& problem) override
    {
        // Refused before the loop, so that no output has been touched when the problem is
        // reported.
        if (wallpaper == 8 && !brokenProblem.empty()) {
            problem = brokenProblem;
            return false;
        }
        // An empty output name matches every output. If none matches, the result is false with
        // `problem` left as it was, which is how an unknown output differs from a wallpaper that
        // does not build.
        bool found = false;
        for (OutputStatus& o : outputs) {
            if (output.empty() || o.name == output) {
                o.wallpaper = wallpaper;
                found = true;
            }
        }
        return found;
    }
    bool showWallpaperFile(const std::string& path, const std::string& output, std::string& problem) override
    {
        // Only kPlasma builds. The message repeats the path as it arrived here, so a test can see
        // whether its escapes were decoded.
        if (path != kPlasma) {
            problem = path + ":3:7: error: `q' undeclared";
            return false;
        }
        for (OutputStatus& o : outputs) {
            if (output.empty() || o.name == output) {
                // An index of -1 says that the wallpaper comes from a file, and `file` then tells
                // which.
                o.wallpaper = -1;
                o.file = path;
            }
        }
        return true;
    }
    std::vector<ListedWallpaper> wallpapers() const override
    {
        std::vector<ListedWallpaper> all;
        // The nine of the catalogue carry their index; the two of the user's that follow carry -1,
        // which `list` prints as "-". Index 2 has another origin than the rest, so a fixed word in
        // that column would show.
        for (int32_t i = 0; i < 9; ++i)
            all.push_back({i, wallpaperName(i), "", i == 2 ? "shadertoy" : "ours"});
        all.push_back({-1, "Plasma", kPlasma, "shadertoy"});
        all.push_back({-1, "Sea", "/home/u/.local/share/nimbo-wallpaper/shaders/Sea", "folder"});
        return all;
    }
    void quit() override { quitAsked = true; }
};

TEST(ControlProtocol, WallpaperNamesRoundTripThroughTheCatalogue)
{
    EXPECT_EQ(wallpaperName(3), "Clouds_Prtean");
    EXPECT_EQ(wallpaperName(5), "Colourful_Bubbles");
    EXPECT_EQ(wallpaperName(9), "");
    EXPECT_EQ(wallpaperName(-1), "");
    // Checked for the whole catalogue, so a name that leads back to another entry's index is
    // caught.
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(wallpaperFromName(wallpaperName(i)), i) << i;
}

TEST(ControlProtocol, WallpaperFromName)
{
    // Names match exactly: "clouds_3d" fails on case and "Clouds" for being only a beginning. The
    // .fsh ending may be there, but no other ending and no folder. An index has one spelling, so
    // "8" is taken and "04" is not.
    const struct { const char* name; int32_t wallpaper; } cases[] = {
        {"Clouds_3D", 1}, {"Clouds_3D.fsh", 1}, {"Mandelbrot", 8}, {"0", 0}, {"8", 8},
        {"9", -1}, {"-1", -1}, {"04", -1}, {"clouds_3d", -1}, {"Clouds_3D.glsl", -1},
        {"Shaders/Clouds_3D.fsh", -1}, {"", -1}, {"Clouds", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wallpaperFromName(c.name), c.wallpaper) << "'" << c.name << "'";
}

// The last two cases are about overflow: 2147483648 is one more than an int32_t holds, and twenty
// nines do not fit in 64 bits either. Both must give -1, not wrap round to some valid index.
TEST(ControlProtocol, AnIndexOfACatalogueOfAnySizeIsReadWhole)
{
    // A catalogue of twelve: two-digit indices are whole numbers, not their first digit.
    const struct { const char* digits; int32_t index; } cases[] = {
        {"0", 0}, {"9", 9}, {"10", 10}, {"11", 11}, {"12", -1}, {"1x", -1}, {"+1", -1}, {"01", -1},
        {"", -1}, {"99999999999999999999", -1}, {"2147483648", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wallpaperIndexFromDigits(c.digits, 12), c.index) << "'" << c.digits << "'";
}

TEST(ControlProtocol, ArgumentsBecomeOneRequestLine)
{
    // Names of the catalogue are turned into indices before sending, so "Clouds_3D" travels as 1,
    // and --output may stand before or after the wallpaper.
    const struct { std::vector<std::string> arguments; const char* request; } cases[] = {
        {{"list"}, "list"},
        {{"query"}, "query"},
        {{"quit"}, "quit"},
        {{"set", "Clouds_3D"}, "set 1"},
        {{"set", "7"}, "set 7"},
        {{"set", "Julia_Traps", "--output", "DP-1"}, "set 6 DP-1"},
        {{"set", "--output", "DP-1", "Mandelbrot.fsh"}, "set 8 DP-1"},
        // What is none of the nine goes as the absolute path the command line finds for it, every
        // byte that is not plain printable ASCII (a space, '%', UTF-8) as %XX.
        {{"set", "Plasma"}, "set /home/u/.local/share/nimbo-wallpaper/shaders/Plasma.glsl"},
        {{"set", "my walls/\xc3\x9c 50%.glsl", "--output", "DP-1"}, "set /here/my%20walls/%C3%9C%2050%25.glsl DP-1"},
    };
    // Plays the command line's search for files: "Plasma" is found by its bare name, a word with a
    // slash becomes a path below /here/, and any other word is not found.
    const WallpaperPathResolver resolve = [](const std::string& word) -> std::string {
        if (word == "Plasma")
            return kPlasma;
        return word.find('/') != std::string::npos ? "/here/" + word : std::string();
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(requestFromArguments(c.arguments, error, resolve), c.request) << c.request;
        EXPECT_EQ(error, "");
    }
    // Every path comes back as it went.
    for (const auto& c : cases) {
        // The same lines now go through the parser. Only the two with a path fill `file`, and it
        // must equal the path before escaping: "%C3%9C" has to come back as the two bytes C3 9C.
        ControlRequest request;
        std::string error;
        ASSERT_TRUE(parseControlRequest(c.request, request, error)) << c.request << ": " << error;
        if (!request.file.empty()) {
            EXPECT_EQ(request.file, c.arguments[1] == "Plasma" ? std::string(kPlasma) : "/here/" + c.arguments[1]);
        }
    }
    // A path no request can carry is refused before it is sent.
    std::string error;
    // The path alone is one byte longer than kMaxRequestBytes, so the request cannot fit whatever
    // stands before it.
    EXPECT_EQ(requestFromArguments({"set", "/" + std::string(kMaxRequestBytes, 'a')}, error, resolve), "");
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
}

TEST(ControlProtocol, BadArgumentsGiveOneLineAndNoRequest)
{
    // A repeated --output gets the same message as one without a name. The "9" is one past the
    // last index and is then reported like any unknown name.
    const struct { std::vector<std::string> arguments; const char* error; } cases[] = {
        {{}, "no command given (set, list, query or quit)"},
        {{"show", "1"}, "unknown command 'show' (set, list, query or quit)"},
        {{"list", "all"}, "'list' takes no arguments"},
        {{"set"}, "set needs a wallpaper name or an index from 0 to 8"},
        {{"set", "Sunset"}, "no wallpaper named 'Sunset' (see 'nimbo-wallpaper list')"},
        {{"set", "9"}, "no wallpaper named '9' (see 'nimbo-wallpaper list')"},
        {{"set", "1", "2"}, "unexpected argument '2'"},
        {{"set", "1", "--output"}, "--output needs one output name"},
        {{"set", "1", "--output", "A", "--output", "B"}, "--output needs one output name"},
        {{"set", "1", "--output", "DP 1"}, "'DP 1' is not an output name"},
        {{"set", "1", "--output", ""}, "'' is not an output name"},
    };
    for (const auto& c : cases) {
        std::string error;
        // No resolver is passed here, so a word outside the catalogue is not looked up as a file
        // and "Sunset" ends as an unknown name.
        EXPECT_EQ(requestFromArguments(c.arguments, error), "") << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(ControlProtocol, SetChangesOnlyItsTargetOutput)
{
    FakeTarget target;
    // Only the second output may move to 8; the first has to stay on its starting 4.
    EXPECT_EQ(handleControlRequest("set 8 HDMI-A-1", target), "ok\n");
    EXPECT_EQ(target.outputs[0].wallpaper, 4);
    EXPECT_EQ(target.outputs[1].wallpaper, 8);

    // Without an output name the request goes to all of them.
    EXPECT_EQ(handleControlRequest("set Clouds_2D", target), "ok\n");
    EXPECT_EQ(target.outputs[0].wallpaper, 0);
    EXPECT_EQ(target.outputs[1].wallpaper, 0);

    EXPECT_EQ(handleControlRequest(std::string("set ") + kPlasma + " DP-1", target), "ok\n");
    EXPECT_EQ(target.outputs[0].file, kPlasma);
    EXPECT_EQ(target.outputs[1].file, "");
}

TEST(ControlProtocol, AUsersFileThatDoesNotBuildIsRefusedWithItsFirstError)
{
    FakeTarget target;
    // The %20 is decoded before the target is asked, so the error names the path with a real
    // space.
    EXPECT_EQ(handleControlRequest("set /tmp/broken%20one.glsl", target),
              "error /tmp/broken one.glsl:3:7: error: `q' undeclared\n");
    EXPECT_EQ(target.outputs[0].wallpaper, 4);
    EXPECT_EQ(target.outputs[1].wallpaper, 1);
}

TEST(ControlProtocol, ABrokenWallpaperIsRefusedWithItsOneLineAndChangesNothing)
{
    FakeTarget target;
    target.brokenProblem = "/usr/share/nimbo-wallpaper/Shaders/Mandelbrot.fsh:3:5: error: syntax error";
    EXPECT_EQ(handleControlRequest("set 8", target),
              "error /usr/share/nimbo-wallpaper/Shaders/Mandelbrot.fsh:3:5: error: syntax error\n");
    // Naming an output must not get round the refusal: both forms give the same line and leave the
    // indices alone.
    EXPECT_EQ(handleControlRequest("set 8 DP-1", target),
              "error /usr/share/nimbo-wallpaper/Shaders/Mandelbrot.fsh:3:5: error: syntax error\n");
    EXPECT_EQ(target.outputs[0].wallpaper, 4);
    EXPECT_EQ(target.outputs[1].wallpaper, 1);

    // Whatever the problem holds, the reply stays one line that the command line can read.
    target.brokenProblem = "first\nsecond\r";
    // Each line break or carriage return becomes one space, which is why the expected reply ends
    // in a space before its newline. A break left inside would make readControlReply() call the
    // reply garbled.
    const std::string reply = handleControlRequest("set 8", target);
    EXPECT_EQ(reply, "error first second \n");
    std::string text;
    EXPECT_EQ(readControlReply(reply, text), ReplyKind::Refused);
}

TEST(ControlProtocol, ListAndQueryDescribeEveryOutput)
{
    FakeTarget target;
    // Puts both outputs on wallpaper 4, and DP-2 joins them below, so `list` has to gather three
    // names on one line in the order of the outputs.
    target.outputs[1].wallpaper = 4;
    // 0.7 has no exact float, so the reply shows that the scale is printed short; 59.84 in the
    // same way comes out with one decimal, as 59.8.
    target.outputs[0].scale = 0.7f;
    target.outputs[0].framesPerSecond = 59.84;
    target.outputs[1].framesPerSecond = 0.0;
    target.outputs[1].frameRate = 30;
    // Both flags are set, and `query` must say failed rather than drawing.
    target.outputs.push_back({"DP-2", 1280, 1024, 4, "", true, true, 30, 1.0f, 0.0, 15});
    target.outputs.push_back({"DP-3", 800, 600, -1, kPlasma, true, false, 3});
    EXPECT_EQ(handleControlRequest("list", target),
              "ok\n"
              "0 Clouds_2D ours\n1 Clouds_3D ours\n2 Clouds_Max shadertoy\n3 Clouds_Prtean ours\n"
              "4 Solid_Bubbles ours on DP-1 HDMI-A-1 DP-2\n"
              "5 Colourful_Bubbles ours\n6 Julia_Traps ours\n7 Julia_Distance ours\n8 Mandelbrot ours\n"
              "- Plasma shadertoy on DP-3\n- Sea folder\n");
    EXPECT_EQ(handleControlRequest("query", target),
              "ok\n"
              "DP-1 2560x1440 drawing Solid_Bubbles 120 frames scale 0.7 59.8 frames/s limit 60\n"
              "HDMI-A-1 1920x1080 paused Solid_Bubbles 7 frames scale 1 0.0 frames/s limit 30\n"
              "DP-2 1280x1024 failed Solid_Bubbles 30 frames scale 1 0.0 frames/s limit 15\n"
              "DP-3 800x600 drawing Plasma 3 frames scale 1 0.0 frames/s limit 60\n");
    EXPECT_FALSE(target.quitAsked);
    EXPECT_EQ(handleControlRequest("quit", target), "ok\n");
    EXPECT_TRUE(target.quitAsked);
}

TEST(ControlProtocol, BadRequestsAreRefusedAndChangeNothing)
{
    // Spaces are not merged or trimmed: the one after "list" already counts as an argument, and
    // the one after "set 1" starts an output name that is refused. The lines are std::string
    // because one holds a zero byte, where the explicit length of 10 keeps what follows it. The
    // last line is exactly kMaxRequestBytes long and is already too long.
    const struct { std::string line; const char* reply; } cases[] = {
        {"", "error unknown request\n"},
        {"frobnicate", "error unknown request\n"},
        {"LIST", "error unknown request\n"},
        {"list ", "error list takes no arguments\n"},
        {"quit now", "error quit takes no arguments\n"},
        {"set", "error set takes a wallpaper and at most one output\n"},
        {"set 1 DP-1 extra", "error set takes a wallpaper and at most one output\n"},
        {"set  1", "error no such wallpaper\n"},
        {"set 12", "error no such wallpaper\n"},
        {"set relative.glsl", "error no such wallpaper\n"},
        {"set /a%2", "error no such wallpaper\n"},
        {"set /a%zz", "error no such wallpaper\n"},
        {"set /a%00b", "error no such wallpaper\n"},
        {"set 1 ", "error bad output name\n"},
        {"set 1 DVI-9", "error no output named 'DVI-9'\n"},
        {"set 1\tDP-1", "error request is not plain text\n"},
        {std::string("set 1\0DP-1", 10), "error request is not plain text\n"},
        {"set 1 D\xc3\xa9", "error request is not plain text\n"},
        {std::string(kMaxRequestBytes, 'a'), "error request too long\n"},
    };
    for (const auto& c : cases) {
        // A new target for each line, so that a change made by one cannot be hidden or caused by
        // another.
        FakeTarget target;
        EXPECT_EQ(handleControlRequest(c.line, target), c.reply) << "'" << c.line << "'";
        EXPECT_EQ(target.outputs[0].wallpaper, 4);
        EXPECT_EQ(target.outputs[1].wallpaper, 1);
        EXPECT_FALSE(target.quitAsked);
    }
}

TEST(ControlProtocol, SetWithoutOutputsIsAnError)
{
    FakeTarget target;
    target.outputs.clear();
    // With no outputs at all `set` has its own error, while `query` still succeeds and lists
    // nothing.
    EXPECT_EQ(handleControlRequest("set 1", target), "error no outputs\n");
    EXPECT_EQ(handleControlRequest("query", target), "ok\n");
}

TEST(ControlProtocol, RepliesSplitIntoTextAndOutcome)
{
    const char* garbled = "the running nimbo-wallpaper sent a reply that makes no sense";
    // The closing newline proves that a reply arrived whole, so "ok" and "error cut sho" without
    // one are garbled, as is a refusal of two lines. The text of an ok keeps its newlines for
    // printing; a refusal loses both its "error " and its newline.
    const struct { const char* reply; ReplyKind kind; const char* text; } cases[] = {
        {"ok\n", ReplyKind::Ok, ""},
        {"ok\nDP-1 1x1 drawing Clouds_2D 0 frames\n", ReplyKind::Ok, "DP-1 1x1 drawing Clouds_2D 0 frames\n"},
        {"error no such wallpaper\n", ReplyKind::Refused, "no such wallpaper"},
        {"error cut sho", ReplyKind::Garbled, garbled},
        {"error two\nlines\n", ReplyKind::Garbled, garbled},
        {"", ReplyKind::Garbled, garbled},
        {"ok", ReplyKind::Garbled, garbled},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(readControlReply(c.reply, text), c.kind) << c.reply;
        EXPECT_EQ(text, c.text);
    }
}

} // namespace
