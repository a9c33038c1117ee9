#include <gtest/gtest.h>

#include "renderer/backend/GL.h"
#include "shadertool/Diagnostics.h"

using namespace shadertool;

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
    const std::vector<Diagnostic> out = parseDriverLog("a.fsh", kText, GetParam().log);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(formatDiagnostic(out[0]), GetParam().expected);
}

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

struct InputCase {
    const char* name;
    unsigned int glType;
    int count;
    const char* uniform;
    Severity severity;
    const char* says;  // part of the message
};

class InputTypes : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputTypes, AreJudgedByWhatTheWallpaperWrites)
{
    const InputCase& c = GetParam();
    const std::string text = std::string("uniform T ") + c.uniform + ";\n";
    const std::vector<Diagnostic> out = checkInputs("a.fsh", text, {{c.uniform, c.glType, c.count}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].severity, c.severity);
    EXPECT_EQ(out[0].line, 1);
    EXPECT_NE(out[0].message.find(c.says), std::string::npos) << out[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Nine, InputTypes,
    ::testing::Values(
        InputCase{"FloatResolutionTruncated", GL_FLOAT, 1, "iResolution", Severity::Error, "truncated to 1 float"},
        InputCase{"Vec3MouseZeroZ", GL_FLOAT_VEC3, 1, "iMouse", Severity::Warning, ".z reads 0"},
        InputCase{"Vec4CentreZeroZW", GL_FLOAT_VEC4, 1, "center", Severity::Warning, ".z and .w read 0"},
        InputCase{"Vec2TimeZeroY", GL_FLOAT_VEC2, 1, "iTime", Severity::Warning, ".y reads 0"},
        InputCase{"Vec2SinTimeTruncated", GL_FLOAT_VEC2, 1, "u_SinTime", Severity::Error, "truncated to 2 floats"},
        InputCase{"IntScreenSize", GL_INT_VEC2, 1, "u_screenSize", Severity::Error, "not numbers"},
        InputCase{"ArrayTime", GL_FLOAT, 3, "iTime", Severity::Error, "array (float[3])"},
        InputCase{"Mat3Matrix", GL_FLOAT_MAT3, 1, "u_MVPMatrix", Severity::Error, "writes a mat4"},
        InputCase{"ChannelGetsNothing", GL_SAMPLER_2D, 1, "iChannel0", Severity::Warning, "no texture or value"},
        InputCase{"UnknownReadsZero", GL_FLOAT, 1, "speed", Severity::Warning, "not one of the wallpaper's inputs"}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST(InputTypes, RightTypesSayNothingAndAreListedInSlotOrder)
{
    const std::vector<ActiveUniform> uniforms = {
        {"u_MVPMatrix", GL_FLOAT_MAT4, 1}, {"u_SinTime", GL_FLOAT_VEC4, 1}, {"iTime", GL_FLOAT, 1},
        {"iResolution", GL_FLOAT_VEC2, 1}, {"u_screenSize", GL_FLOAT_VEC2, 1},
    };
    EXPECT_TRUE(checkInputs("a.fsh", "", uniforms).empty());
    const std::vector<std::string> listed = activeInputs(uniforms);
    const std::vector<std::string> expected = {"iResolution (vec2)", "iTime (float)", "u_MVPMatrix (mat4)",
                                               "u_SinTime (vec4)", "u_screenSize (vec2)"};
    EXPECT_EQ(listed, expected);
}

} // namespace
