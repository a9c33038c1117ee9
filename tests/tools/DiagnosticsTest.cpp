/*
 * Feeds hand-made lists of uniforms to the checks of a shader's inputs, with the type and array
 * size a driver would report. One parameterised test expects exactly one diagnostic per wrong
 * declaration and compares its severity, line and wording. A second gives correct types and
 * expects silence, then looks at the listing of the same uniforms.
 */
#include <gtest/gtest.h>

#include "renderer/backend/GL.h"
#include "shadertool/Diagnostics.h"

using namespace shadertool;

namespace {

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
    // Has to stop the test on failure, since out[0] is read next.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].severity, c.severity);
    EXPECT_EQ(out[0].line, 1);
    EXPECT_NE(out[0].message.find(c.says), std::string::npos) << out[0].message;
}

// The severities follow one pattern. Losing components or having the wrong kind of type is an
// error, such as a vec2 iResolution put in a float. A declaration that is merely too wide, or gets
// no value, is a warning, because the spare parts read 0: a vec3 iMouse has a z of 0.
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
    // The order differs from the one given: iResolution comes fourth in the list above and first
    // here.
    const std::vector<std::string> expected = {"iResolution (vec2)", "iTime (float)", "u_MVPMatrix (mat4)",
                                               "u_SinTime (vec4)", "u_screenSize (vec2)"};
    EXPECT_EQ(listed, expected);
}

} // namespace
