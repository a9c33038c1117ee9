/*
 * Checks how a driver's build log becomes diagnostics that point at the shader file. A raw log and
 * the shader text go through parseDriverLog, or the logs of a whole build through diagnoseBuild,
 * and formatDiagnostic turns each result into the line that is compared. The text goes along
 * because a link message carries no position and has to borrow that of a declaration. The last
 * test adds a source map, since the line numbers of a wrapped shader are those of the wrapped
 * text. The logs are written out here, so no driver runs.
 */
#include <gtest/gtest.h>

#include "wallpaper/ShaderDiagnostics.h"

namespace {

const char* const kText =
    "uniform vec2 iResolution;\n"        // 1
    "varying vec3 v_position;  // pos\n" // 2
    "void main()\n"                      // 3
    "{\n"                                // 4
    "    gl_FragColor = vec4(v_position, 1.0);\n"  // 5
    "}\n";

struct LogCase {
    const char* name;
    const char* log;
    const char* expected;  // the formatted line
};

class DriverLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(DriverLog, BecomesFileLineColumnMessage)
{
    // Each log ends in a newline, which must not produce a second, empty message. The size
    // assertion also guards the access to out[0].
    const std::vector<Diagnostic> out = parseDriverLog("a.fsh", kText, GetParam().log);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(formatDiagnostic(out[0]), GetParam().expected);
}

// In 0:5(20) the 0 is the source string, 5 the line and 20 the column. The form 0(12) gives a line
// alone, so the result has no column. A preprocessor error becomes a plain error, and a line of no
// known shape is kept as a note instead of being dropped.
INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverLog,
    ::testing::Values(
        LogCase{"Mesa", "0:5(20): error: `x' undeclared\n", "a.fsh:5:20: error: `x' undeclared"},
        LogCase{"MesaWarning", "0:3(1): warning: extension `GL_foo' unsupported\n",
                "a.fsh:3:1: warning: extension `GL_foo' unsupported"},
        LogCase{"MesaPreprocessor", "0:7(2): preprocessor error: Invalid tokens after #\n",
                "a.fsh:7:2: error: Invalid tokens after #"},
        LogCase{"Nvidia", "0(12) : error C0000: syntax error, unexpected '}'\n",
                "a.fsh:12: error: C0000: syntax error, unexpected '}'"},
        LogCase{"Amd", "ERROR: 0:9: 'y' : undeclared identifier \n", "a.fsh:9: error: 'y' : undeclared identifier"},
        // A link message names no line: the declaration of the first identifier it quotes gives one.
        LogCase{"MesaLinkFindsDeclaration",
                "error: vertex shader output `v_position' declared as type `vec4', but fragment shader input "
                "declared as type `vec3'\n",
                "a.fsh:2:14: error: vertex shader output `v_position' declared as type `vec4', but fragment shader "
                "input declared as type `vec3'"},
        LogCase{"LinkNameNotInText", "error: unresolved reference to function `shade'\n",
                "a.fsh: error: unresolved reference to function `shade'"},
        LogCase{"LineZeroIsNoLine", "0:0(0): error: too many uniforms\n", "a.fsh: error: too many uniforms"},
        LogCase{"UnknownShapeKept", "Fragment info\n", "a.fsh: note: Fragment info"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST(DriverLog, KeepsEveryMessageInOrderAndSkipsBlankLines)
{
    // The carriage return goes with the line end, the empty line yields nothing and the leading
    // spaces are skipped, so two messages remain, in log order.
    const std::vector<Diagnostic> out =
        parseDriverLog("a.fsh", kText, "0:1(1): error: first\r\n\n  0:4(2): warning: second\n");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(formatDiagnostic(out[0]), "a.fsh:1:1: error: first");
    EXPECT_EQ(formatDiagnostic(out[1]), "a.fsh:4:2: warning: second");
}

TEST(FindDeclaration, PrefersTheQualifiedDeclarationToAnEarlierUse)
{
    const char* text = "// iTime drives it\nfloat f() { return iTime; }\nuniform float iTime;\n";
    const Position at = findDeclaration(text, "iTime");
    EXPECT_EQ(at.line, 3);
    EXPECT_EQ(at.column, 15);
    // Whole words only: iTimeScale is not iTime.
    EXPECT_EQ(findDeclaration("uniform float iTimeScale;\n", "iTime").line, 0);
}

TEST(DiagnoseBuild, PutsTheMessagesOfOneBuildInOrderAndNamesASilentFailure)
{
    struct Case {
        const char* what;
        // The two flags tell whether the vertex and the fragment program compiled; then come the
        // vertex, fragment and link logs.
        BuildLogs logs;
        // When both programs compiled, false here means that the link failed. It separates a
        // silent link failure from a build that worked and had nothing to say.
        bool built;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the vertex program's messages are not the file's",
         {false, true, "0:3(1): error: bad vertex\n", "", ""}, false,
         {"a.fsh: error: built-in vertex program: bad vertex"}},
        {"fragment, then link", {true, true, "", "0:5(2): warning: unused\n", "error: link failed\n"}, false,
         {"a.fsh:5:2: warning: unused", "a.fsh: error: link failed"}},
        {"a compile failure with an empty log", {true, false, "", "", ""}, false,
         {"a.fsh: error: does not compile (the driver gave no reason)"}},
        {"a link failure with an empty log", {true, true, "", "", ""}, false,
         {"a.fsh: error: does not link with the built-in vertex program (the driver gave no reason)"}},
        {"a build that worked, with a warning", {true, true, "", "0:1(1): warning: w\n", ""}, true,
         {"a.fsh:1:1: warning: w"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> formatted;
        for (const Diagnostic& d : diagnoseBuild("a.fsh", kText, c.logs, c.built))
            formatted.push_back(formatDiagnostic(d));
        EXPECT_EQ(formatted, c.expected);
    }
}

// Through a wrapper the driver's lines are the wrapped text's: each message goes back to the file's
// own line and column, to the Common pass's file, or is marked as the wrapper's own.
TEST(DiagnoseBuild, TakesAWrappedTextsMessagesBackToTheFilesLines)
{
    SourceMap map;
    map.insertions.push_back({SourcePosition::Origin::File, 3, 14, 10});  // " = vec3(0)" zeroing a local
    BuildOrigin origin;
    origin.dialect = ShaderDialect::Shadertoy;
    // Only the address is stored, so map has to live until the last diagnoseBuild call below.
    origin.map = &map;
    origin.commonFile = "wall/Common.glsl";
    const std::string prelude = std::to_string(kPreludeLineBase + 4);
    const std::string common = std::to_string(kCommonLineBase + 2);
    struct Case {
        const char* what;
        BuildLogs logs;
        const char* expected;
    };
    const Case cases[] = {
        {"a column past the zeroing moves back", {true, false, "", "0:3(30): error: `q' undeclared\n", ""},
         "wall/Image.glsl:3:20: error: `q' undeclared"},
        {"a line of the Common pass", {true, false, "", "0:" + common + "(5): error: bad\n", ""},
         "wall/Common.glsl:2:5: error: bad"},
        {"a line of the prelude", {true, false, "", "0:" + prelude + "(1): error: bad\n", ""},
         "wall/Image.glsl: error: in the lines the wallpaper adds around a Shadertoy shader: bad"},
        {"the version line ahead of the file's first", {true, false, "", "0:1(10): error: GLSL 3.30 is not supported\n", ""},
         "wall/Image.glsl: error: in the lines the wallpaper adds around a Shadertoy shader: GLSL 3.30 is not supported"},
        {"the file's own first line", {true, false, "", "0:1(3): error: syntax error\n", ""},
         "wall/Image.glsl:1:3: error: syntax error"},
        {"the vertex program is the wallpaper's", {false, true, "0:2(1): error: bad vertex\n", "", ""},
         "wall/Image.glsl: error: the wallpaper's vertex program: bad vertex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text is empty, so the expected positions can come only from the log and the origin.
        // For the first case that is column 30 less the 10 inserted characters, 20.
        const std::vector<Diagnostic> out = diagnoseBuild("wall/Image.glsl", "", c.logs, false, origin);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(formatDiagnostic(out[0]), c.expected);
    }
}

} // namespace
