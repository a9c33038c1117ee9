// Telling the dialects apart from the text, and what each wrapper hands the driver.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "renderer/backend/BuiltinShaders.h"
#include "wallpaper/ShaderDialect.h"
#include "wallpaper/WallpaperCatalogue.h"
#include "wallpaper/ZeroLocals.h"

namespace {

// The text is all that recogniseDialect gets, so neither a path nor a folder can sway the choice.
// The name becomes part of the test's name and has to be unique and made of letters, digits or
// underscores, as GoogleTest demands.
struct DialectCase {
    const char* name;
    const char* text;
    ShaderDialect dialect;
};

class Recognise : public ::testing::TestWithParam<DialectCase> {};

TEST_P(Recognise, FromTheTextAlone)
{
    EXPECT_EQ(recogniseDialect(GetParam().text), GetParam().dialect) << GetParam().text;
}

// The rows also fix which sign wins when several are present. A mainImage without a main is
// Shadertoy even beside a stray uniform, but with a main of its own and iTime declared the same
// function is Ours. In OurVarying, u_resolution would also suit Book of Shaders, and v_position
// settles it.
INSTANTIATE_TEST_SUITE_P(
    Texts, Recognise,
    ::testing::Values(
        DialectCase{"MainImage", "void mainImage(out vec4 c, in vec2 f) { c = vec4(1.0); }", ShaderDialect::Shadertoy},
        DialectCase{"MainImageWithStrayDeclarations",
                    "uniform vec3 iResolution;\nvoid mainImage( out vec4 c, in vec2 f ) { c = vec4(f / iResolution.xy, 0, 1); }",
                    ShaderDialect::Shadertoy},
        // Wrapped by hand for a viewer of ours: it declares our inputs, so it is ours, unchanged.
        DialectCase{"MainImageCalledFromOurMain",
                    "uniform float iTime;\nvoid mainImage(out vec4 c, in vec2 f) { c = vec4(iTime); }\n"
                    "void main() { mainImage(gl_FragColor, gl_FragCoord.xy); }",
                    ShaderDialect::Ours},
        DialectCase{"MainImageOnlyInAComment", "// void mainImage(out vec4 c, in vec2 f)\nvoid main() { gl_FragColor = vec4(1.0); }",
                    ShaderDialect::Ours},
        DialectCase{"OurInputs", "uniform vec2 iResolution;\nuniform float iTime;\nvoid main() { gl_FragColor = vec4(iTime); }",
                    ShaderDialect::Ours},
        DialectCase{"OurVarying", "varying vec4 v_position;\nuniform vec2 u_resolution;\nvoid main() { gl_FragColor = v_position; }",
                    ShaderDialect::Ours},
        DialectCase{"NoInputsAtAll", "void main() { gl_FragColor = vec4(1.0); }", ShaderDialect::Ours},
        DialectCase{"BookOfShaders",
                    "#ifdef GL_ES\nprecision mediump float;\n#endif\nuniform vec2 u_resolution;\nuniform float u_time;\n"
                    "void main() { gl_FragColor = vec4(gl_FragCoord.xy / u_resolution, sin(u_time), 1.0); }",
                    ShaderDialect::BookOfShaders},
        DialectCase{"Sandbox",
                    "precision highp float;\nuniform float time;\nuniform vec2 mouse, resolution;\n"
                    "void main( void ) { gl_FragColor = vec4(mouse, time, 1.0); }",
                    ShaderDialect::GlslSandbox},
        DialectCase{"SandboxBySurfacePosition", "varying vec2 surfacePosition;\nvoid main() { gl_FragColor = vec4(surfacePosition, 0, 1); }",
                    ShaderDialect::GlslSandbox},
        // A name used but not declared decides nothing.
        DialectCase{"UndeclaredTimeIsNoSandbox", "void main() { float time = 1.0; gl_FragColor = vec4(time); }",
                    ShaderDialect::Ours}),
    [](const ::testing::TestParamInfo<DialectCase>& info) { return std::string(info.param.name); });

// Binary mode keeps CR LF pairs as they are on disk, which the byte-for-byte comparison needs. A
// file that cannot be opened gives an empty string, so the caller has to check for that.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Wrap, OurNineGoToTheDriverByteForByteWithTheBuiltInVertexProgram)
{
    for (int i = 0; i < kWallpaperCount; ++i) {
        // The path is relative, so the test must run from the directory that holds Resources. The
        // assertion on the next line stops a missing file from passing as an empty shader.
        const std::string text = readFile(std::string("Resources/") + wallpaperShaderPath(i));
        ASSERT_FALSE(text.empty()) << wallpaperShaderPath(i);
        const WrappedShader wrapped = wrapShader(text);
        EXPECT_EQ(wrapped.dialect, ShaderDialect::Ours) << wallpaperShaderPath(i);
        EXPECT_EQ(wrapped.fragment, text) << wallpaperShaderPath(i);
        EXPECT_EQ(wrapped.vertex, cocos2d::positionVert);
        EXPECT_TRUE(wrapped.adjustments.empty());
    }
    // A byte-order mark, CR LF, stray bytes after a NUL: all as they are.
    const char bytes[] = "\xEF\xBB\xBFuniform float iTime;\r\nvoid main() { int x; gl_FragColor = vec4(iTime); }\r\n";
    // The local x has no value on purpose: the wrapped dialects zero such a variable, while text
    // of ours must come back untouched. sizeof counts the literal's closing NUL, which is cut off
    // here.
    const std::string odd(bytes, sizeof bytes - 1);
    EXPECT_EQ(wrapShader(odd).fragment, odd);
}

// The line and column of the first occurrence of needle in text, 1-based.
std::pair<int, int> positionOf(const std::string& text, const std::string& needle)
{
    // The needle has to occur in the text: npos would carry the loop below past its end.
    const std::size_t at = text.find(needle);
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            // Columns restart after each newline. For MARK_A in the pass further down, two
            // newlines come first and 24 characters precede it on its line, which gives {3, 25}.
            ++line;
            lineStart = i + 1;
        }
    return {line, static_cast<int>(at - lineStart) + 1};
}

// What the driver would say of a place in the wrapped text, mapped back: after "#line N" the next
// line is line N, as GLSL 3.30 has it.
SourcePosition mapped(const WrappedShader& wrapped, const std::string& needle)
{
    const std::string& text = wrapped.fragment;
    // The check after this is an EXPECT because the ASSERT macros cannot be used in a function
    // that returns a value. With npos no line matches, and the loop ends at the default position.
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    // Text ahead of the first #line directive, such as the #version line, counts from 1.
    int next = 1;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, 6, "#line ") == 0) {
            next = std::stoi(text.substr(start + 6));
        } else {
            const int line = next++;
            // The end is exclusive, so the newline belongs to no column. The column passed on is
            // the wrapped one; locate takes off what was inserted before it.
            if (at >= start && at < end)
                return wrapped.map.locate(line, static_cast<int>(at - start) + 1);
        }
        // For a last line without a newline this lands beyond text.size(), which ends the loop.
        start = end + 1;
    }
    return SourcePosition();
}

TEST(Wrap, EveryWrapperKeepsTheFilesLinesAndColumns)
{
    // "col" is zeroed on line 3, so the columns after it move in the wrapped text.
    const std::string pass = "void mainImage(out vec4 o, in vec2 f)\n{\n    vec3 col; float k = MARK_A;\n"
                             "    o = vec4(col, MARK_B);\n}\n";
    const std::string common = "float shared_k() { return MARK_C; }\n";
    WrapOptions options;
    // The options hold a pointer, so common has to outlive the wrapShader call.
    options.common = &common;
    const WrappedShader shadertoy = wrapShader(pass, options);
    ASSERT_EQ(shadertoy.dialect, ShaderDialect::Shadertoy);
    for (const char* mark : {"MARK_A", "MARK_B"}) {
        const SourcePosition at = mapped(shadertoy, mark);
        EXPECT_EQ(at.origin, SourcePosition::Origin::File) << mark;
        EXPECT_EQ(std::make_pair(at.line, at.column), positionOf(pass, mark)) << mark;
    }
    // The Common text travels in the same fragment but has to report its own origin and count from
    // its own first line.
    const SourcePosition inCommon = mapped(shadertoy, "MARK_C");
    EXPECT_EQ(inCommon.origin, SourcePosition::Origin::Common);
    EXPECT_EQ(std::make_pair(inCommon.line, inCommon.column), positionOf(common, "MARK_C"));
    // The argument name picks out the wrapper's own call, as the pass names its parameters o and
    // f. Neither this call nor the input declarations have a line in the file.
    EXPECT_EQ(mapped(shadertoy, "mainImage(colour").origin, SourcePosition::Origin::Wrapper);
    EXPECT_EQ(mapped(shadertoy, "uniform float iTime").origin, SourcePosition::Origin::Wrapper);

    // The local is a float this time, so " = 0.0" moves MARK_D by 6 columns, from 34 in the file
    // to 40 in the wrapped text.
    const std::string sandbox = "uniform float time;\nvoid main() {\n    float a; gl_FragColor = vec4(MARK_D);\n}\n";
    const WrappedShader sb = wrapShader(sandbox);
    ASSERT_EQ(sb.dialect, ShaderDialect::GlslSandbox);
    const SourcePosition d = mapped(sb, "MARK_D");
    EXPECT_EQ(d.origin, SourcePosition::Origin::File);
    EXPECT_EQ(std::make_pair(d.line, d.column), positionOf(sandbox, "MARK_D"));
}

TEST(Wrap, ShadertoyGetsItsInputsDeclaredOnceAndItsAlphaForced)
{
    const std::string text = "uniform vec3 iResolution;\nvoid mainImage(out vec4 c, in vec2 f) { c = vec4(f, 0, 0); }\n";
    const WrappedShader wrapped = wrapShader(text);
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test. GLSL lets nothing but comments and white space stand before #version.
    EXPECT_EQ(wrapped.fragment.rfind("#version 330 compatibility\n", 0), 0u) << "the version line comes first";
    // The first and the last occurrence coincide when there is no second one. The text declares
    // iResolution itself, and so would the wrapper, so one of the two has to give way.
    EXPECT_EQ(wrapped.fragment.find("uniform vec3 iResolution;"), wrapped.fragment.rfind("uniform vec3 iResolution;"))
        << "the file's own declaration is not repeated";
    EXPECT_NE(wrapped.fragment.find("uniform vec3 iChannelResolution[4];"), std::string::npos);
    EXPECT_NE(wrapped.fragment.find("vec4(colour.rgb, 1.0)"), std::string::npos);
    WrapOptions buffer;
    // Other passes read what a buffer writes, alpha included, so a forced 1.0 would destroy data.
    // The cube channel checks that the sampler type of a single channel can differ.
    buffer.opaque = false;
    buffer.channels[2] = ChannelSampler::Cube;
    const WrappedShader asBuffer = wrapShader(text, buffer);
    EXPECT_NE(asBuffer.fragment.find("nimbo_fragColor = colour;"), std::string::npos) << "a buffer keeps its alpha";
    EXPECT_NE(asBuffer.fragment.find("uniform samplerCube iChannel2;"), std::string::npos);
    // Every input is listed once, with its type, for the draw to look up.
    int channels = 0;
    // All four channels must be listed although this shader samples none of them.
    for (const ShaderInput& input : asBuffer.inputs)
        channels += input.value == InputValue::Channel ? 1 : 0;
    EXPECT_EQ(channels, 4);
}

struct RefusalCase {
    const char* name;
    const char* text;
    const char* says;
};

class Refuse : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refuse, WithOneLineThatSaysWhatToChange)
{
    // Searching for a part of the message leaves its other wording free to change. On failure the
    // whole refusal is printed; an empty one means that the text was accepted.
    const WrappedShader wrapped = wrapShader(GetParam().text);
    EXPECT_NE(wrapped.refusal.find(GetParam().says), std::string::npos) << wrapped.refusal;
}

// GLSL wants #version ahead of all other code, but in the wrapped text the wrapper's lines precede
// the file's. Both dialects therefore turn such a file away with advice instead of passing on a
// line that the driver would reject.
INSTANTIATE_TEST_SUITE_P(
    Texts, Refuse,
    ::testing::Values(RefusalCase{"ShadertoyVersion", "#version 300 es\nvoid mainImage(out vec4 c, in vec2 f) { c = vec4(1); }",
                                  "remove the #version line"},
                      RefusalCase{"SandboxVersion", "#version 120\nuniform float time;\nvoid main() { gl_FragColor = vec4(time); }",
                                  "remove the #version line"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct HandledCase {
    const char* name;
    const char* text;
    const char* wrappedHas;   // in the fragment text the driver gets
    const char* adjustment;   // in the adjustments check prints; empty for none
};

class Handle : public ::testing::TestWithParam<HandledCase> {};

TEST_P(Handle, WhatDesktopGlslTakesDifferently)
{
    const WrappedShader wrapped = wrapShader(GetParam().text);
    // These texts hold something desktop GLSL treats differently, yet they must be adapted, not
    // refused.
    EXPECT_TRUE(wrapped.refusal.empty()) << wrapped.refusal;
    EXPECT_NE(wrapped.fragment.find(GetParam().wrappedHas), std::string::npos) << wrapped.fragment;
    // The adjustments are joined into one string so that a single search covers them, whatever
    // their number and order.
    std::string all;
    for (const std::string& a : wrapped.adjustments)
        all += a + "\n";
    // An empty expectation skips the check. It does not demand an empty list, so such a row says
    // nothing about the adjustments made.
    if (*GetParam().adjustment) {
        EXPECT_NE(all.find(GetParam().adjustment), std::string::npos) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Handle,
    ::testing::Values(
        HandledCase{"ReservedFunctionName", "float noise1(float x) { return x; }\nvoid mainImage(out vec4 c, in vec2 f) { c = vec4(noise1(f.x)); }",
                    "#define noise1 nimbo_noise1\n", "renamed noise1"},
        HandledCase{"KeywordOfDesktopGlsl", "uniform float time;\nvoid main() { float smooth = time; gl_FragColor = vec4(smooth); }",
                    "#define smooth nimbo_smooth\n", "renamed smooth"},
        // The file's own macro of that name stands: renaming it would redefine it.
        HandledCase{"OwnMacroStands", "#define sample(x) (x * 2.0)\nuniform float time;\nvoid main() { gl_FragColor = vec4(sample(time)); }",
                    "#define sample(x)", ""},
        HandledCase{"OldName", "void mainImage(out vec4 c, in vec2 f) { c = vec4(iGlobalTime); }", "#define iGlobalTime iTime\n", ""},
        HandledCase{"PerformanceMacro", "void mainImage(out vec4 c, in vec2 f) {\n#if HW_PERFORMANCE == 0\nc = vec4(0);\n#else\nc = vec4(1);\n#endif\n}",
                    "#define HW_PERFORMANCE 1\n", ""},
        // After the prelude's declarations an #extension line would be refused: it goes up front.
        HandledCase{"ExtensionLifted",
                    "#extension GL_ARB_gpu_shader5 : enable\nvoid mainImage(out vec4 c, in vec2 f) { c = vec4(1); }",
                    "#line 30000001\n#extension GL_ARB_gpu_shader5 : enable\n", ""},
        HandledCase{"WebGlExtensionBuiltIn",
                    "#extension GL_OES_standard_derivatives : require\nuniform float time;\nvoid main() { gl_FragColor = vec4(dFdx(time)); }",
                    "#line 1\n\nuniform float time;", ""},
        HandledCase{"ZeroedLocals", "void mainImage(out vec4 c, in vec2 f) { vec3 col; col += 1.0; c = vec4(col, 1); }",
                    "vec3 col = vec3(0.0);", "zeroed 1 variable declared without a value and 1 out parameter"}),
    [](const ::testing::TestParamInfo<HandledCase>& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------- zeroing

struct ZeroCase {
    const char* name;
    const char* text;
    const char* zeroed;  // the text with the insertions
};

class Zero : public ::testing::TestWithParam<ZeroCase> {};

TEST_P(Zero, GivesWhatWebGlZeroesItsZeroAndLeavesTheRest)
{
    const std::string text = GetParam().text;
    // Tokens, insertions and the edited text are separate steps. The insertions are found first
    // and applied afterwards, so their positions all refer to the original text. Comparing the
    // whole result also shows that nothing else moved.
    EXPECT_EQ(applyInsertions(text, findZeroingInsertions(text, tokenizeGlsl(text))), GetParam().zeroed);
}

// Each type gets a zero of its own form: 0.0, 0, 0u or false, and a constructor call for vectors
// and matrices. An out parameter cannot take an initialiser, so its zero becomes the first
// statement of the body; an inout one already holds the caller's value and is left alone. A list
// is handled name by name, and the comma inside vec2(1.0, 2.0) must not split it.
INSTANTIATE_TEST_SUITE_P(
    Declarations, Zero,
    ::testing::Values(
        ZeroCase{"Local", "void f() { vec3 c; }", "void f() { vec3 c = vec3(0.0); }"},
        ZeroCase{"SeveralSomeWithValues", "void f() { float a, b = 1.0, c; }", "void f() { float a = 0.0, b = 1.0, c = 0.0; }"},
        ZeroCase{"EveryKind", "void f() { int i; uint u; bool b; ivec2 v; bvec3 w; mat3 m; highp float h; }",
                 "void f() { int i = 0; uint u = 0u; bool b = false; ivec2 v = ivec2(0); bvec3 w = bvec3(false); mat3 m = "
                 "mat3(0.0); highp float h = 0.0; }"},
        ZeroCase{"Global", "vec3 glow;\nvoid f() {}", "vec3 glow = vec3(0.0);\nvoid f() {}"},
        ZeroCase{"InnerBlocksAndLoops", "void f() { for (int i = 0; i < 3; i++) { float x; x += 1.0; } }",
                 "void f() { for (int i = 0; i < 3; i++) { float x = 0.0; x += 1.0; } }"},
        ZeroCase{"OutParameter", "void f(in float a, out vec2 b, inout vec3 c) { }", "void f(in float a, out vec2 b, inout vec3 c) { b = vec2(0.0); }"},
        ZeroCase{"InitialiserWithCommas", "void f() { vec2 p = vec2(1.0, 2.0), q; }", "void f() { vec2 p = vec2(1.0, 2.0), q = vec2(0.0); }"},
        // Left as written: members, uniforms, constants, arrays, structs, prototypes, expressions.
        ZeroCase{"StructMembers", "struct Ray { vec3 o; vec3 d; };\nvoid f() { Ray r; }", "struct Ray { vec3 o; vec3 d; };\nvoid f() { Ray r; }"},
        ZeroCase{"Qualified", "uniform vec3 a; const float b = 1.0; in vec2 v; out vec4 o;", "uniform vec3 a; const float b = 1.0; in vec2 v; out vec4 o;"},
        ZeroCase{"Arrays", "void f() { float a[4]; vec2[2] b; }", "void f() { float a[4]; vec2[2] b; }"},
        ZeroCase{"Prototype", "float g(out float x);\nvoid f() { }", "float g(out float x);\nvoid f() { }"},
        ZeroCase{"Expressions", "void f() { vec3 c = vec3(0); c; vec3(1.0); }", "void f() { vec3 c = vec3(0); c; vec3(1.0); }"},
        ZeroCase{"CommentsAndDirectivesKeepOut", "void f() {\n#define X vec3 k;\n// vec3 q;\n}", "void f() {\n#define X vec3 k;\n// vec3 q;\n}"},
        // Braces split across #if branches cannot be followed: nothing is touched.
        ZeroCase{"UnbalancedBraces", "#if A\nvoid f() {\n#else\nvoid f(int a) {\n#endif\n vec3 c; }",
                 "#if A\nvoid f() {\n#else\nvoid f(int a) {\n#endif\n vec3 c; }"}),
    [](const ::testing::TestParamInfo<ZeroCase>& info) { return std::string(info.param.name); });

} // namespace
