/*
 * Decides from a shader text's declarations which dialect it is written in, then builds the two
 * programs, the input list and the source map for it. The main path is wrapShader: it tokenizes
 * the text, scanText gathers the facts, and recognise and the chosen wrapper both work from those
 * same facts. The two foreign wrappers share prepareText for edits inside the text and renames for
 * the #define lines in front of it. The edits that move columns are recorded in the SourceMap, so
 * locate can undo them once a driver reports a position. A refusal ends the wrapping early and
 * leaves both programs empty, so look at it before using them. Nothing is kept between calls but
 * constant tables and the list ourInputs builds.
 */
#include "wallpaper/ShaderDialect.h"

#include <algorithm>
#include <set>

#include "renderer/backend/BuiltinShaders.h"
#include "wallpaper/GlslTokens.h"
#include "wallpaper/ZeroLocals.h"

namespace {

using Kind = GlslToken::Kind;

// What a text declares and defines at file scope, as far as telling its dialect needs.
struct TextFacts {
    struct Declaration {
        std::string type;
        std::string name;
    };
    std::vector<Declaration> uniforms;
    std::vector<Declaration> varyings;  // "varying" or "in" at file scope
    std::set<std::string> functions;    // names defined or declared at file scope
    std::set<std::string> macros;       // names of #define
    std::set<std::string> words;        // every identifier, directives' words included
    bool hasVersion = false;

    bool declaresUniform(const std::string& name) const
    {
        return std::any_of(uniforms.begin(), uniforms.end(), [&](const Declaration& d) { return d.name == name; });
    }
    bool declaresVarying(const std::string& name) const
    {
        return std::any_of(varyings.begin(), varyings.end(), [&](const Declaration& d) { return d.name == name; });
    }
    bool uses(const std::string& word) const { return words.count(word) > 0; }
};

// Compares ASCII ranges by hand, so the answer does not depend on the locale and bytes outside
// ASCII simply do not match. Digits count here; collectWords sorts out the runs that start with
// one.
bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A directive is a single token, so the names inside it have to be picked out of its characters.
// They matter because a macro body can be the only place a name is used: in "#define N noise1(p)"
// the word noise1 must be found, or renames would leave it alone.
void collectWords(const std::string& source, const GlslToken& directive, std::set<std::string>& words)
{
    const std::size_t end = directive.offset + directive.length;
    for (std::size_t i = directive.offset; i < end;) {
        if (!isIdentifierChar(source[i])) {
            ++i;
            continue;
        }
        std::size_t stop = i;
        while (stop < end && isIdentifierChar(source[stop]))
            ++stop;
        // A run that starts with a digit is a number and is skipped whole, so "1e5" does not leave
        // a word "e5" behind.
        if (!(source[i] >= '0' && source[i] <= '9'))
            words.insert(source.substr(i, stop - i));
        i = stop;
    }
}

const char* const kVariableQualifiers[] = {"highp", "mediump", "lowp", "flat", "smooth", "noperspective",
                                           "centroid", "invariant", "precise", "const"};

bool isVariableQualifier(const std::string& source, const GlslToken& token)
{
    for (const char* q : kVariableQualifiers)
        if (token.is(source, q))
            return true;
    return false;
}

// Works in two passes: the first sets directives aside and collects words, the second follows
// braces and semicolons through the remaining tokens. Conditions are not evaluated, so the
// branches of an #if and its #else both count as present.
TextFacts scanText(const std::string& source, const std::vector<GlslToken>& tokens)
{
    TextFacts facts;
    // Points into the caller's tokens, which must stay unchanged while this runs. Without the
    // directives, neighbouring tokens can be compared directly even where a directive stood
    // between them.
    std::vector<const GlslToken*> code;
    for (const GlslToken& t : tokens) {
        if (t.kind == Kind::Directive) {
            const std::string name = directiveName(source, t);
            if (name == "version")
                facts.hasVersion = true;
            else if (name == "define")
                facts.macros.insert(directiveArgument(source, t));
            collectWords(source, t, facts.words);
            continue;
        }
        if (t.kind == Kind::Identifier)
            facts.words.insert(t.text(source));
        code.push_back(&t);
    }

    // Only braces change the depth, so a function's parameter list is still at file scope.
    // statementStart keeps it from being misread: in "void mainImage(out vec4 c, in vec2 p)" the
    // "in" does not open a statement, so p is not taken for a varying.
    int depth = 0;
    bool statementStart = true;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const GlslToken& t = *code[i];
        if (t.is(source, "{") || t.is(source, "}")) {
            depth += t.is(source, "{") ? 1 : -1;
            statementStart = true;
            continue;
        }
        if (t.is(source, ";")) {
            statementStart = true;
            continue;
        }
        if (depth != 0)
            continue;
        // A function at file scope: TYPE NAME (
        if (t.kind == Kind::Identifier && i > 0 && code[i - 1]->kind == Kind::Identifier && i + 1 < code.size() &&
            code[i + 1]->is(source, "("))
            facts.functions.insert(t.text(source));
        if (!statementStart)
            continue;
        statementStart = false;
        const bool uniform = t.is(source, "uniform");
        const bool varying = t.is(source, "varying") || t.is(source, "in");
        if (!uniform && !varying)
            continue;
        std::size_t j = i + 1;
        // Without this step "uniform highp float x" would give a uniform of type highp named
        // float, and x would be lost.
        while (j < code.size() && isVariableQualifier(source, *code[j]))
            ++j;
        if (j + 1 >= code.size() || code[j]->kind != Kind::Identifier || code[j + 1]->is(source, "{"))
            continue;  // an interface block, or nothing this reads
        const std::string type = code[j]->text(source);
        // Reads the names of one declaration, skipping array sizes. For "uniform vec3 a, b[4], c;"
        // it stores a, sees the comma, stores b, jumps past "]" to the next comma, stores c and
        // stops at the semicolon. An initialiser also ends the list. The outer loop then walks the
        // same tokens again, harmlessly, because statementStart is now false.
        for (++j; j < code.size() && code[j]->kind == Kind::Identifier; ++j) {
            (uniform ? facts.uniforms : facts.varyings).push_back({type, code[j]->text(source)});
            ++j;
            if (j < code.size() && code[j]->is(source, "[")) {
                while (j < code.size() && !code[j]->is(source, "]"))
                    ++j;
                ++j;
            }
            if (j >= code.size() || !code[j]->is(source, ","))
                break;
        }
    }
    return facts;
}

// ------------------------------------------------------------------------------------------------
// The inputs of each dialect.

struct InputRow {
    const char* name;
    InputValue value;
    // The GLSL type with any array size attached, as in "vec3[4]"; wrapShadertoy moves the size
    // behind the name when it writes the declaration.
    const char* type;
};

// Used twice: ourInputs hands out the whole table, and declaresOurs takes a uniform with any of
// these names as the mark of our dialect. A row added here therefore also changes which files are
// recognised as ours.
const InputRow kOurRows[] = {
    {"iResolution", InputValue::PixelSize, "vec2"},      {"iTime", InputValue::Time, "float"},
    {"iMouse", InputValue::PointerDesign, "vec2"},       {"iChannel0", InputValue::Unwritten, "sampler2D"},
    {"center", InputValue::CentreDesign, "vec2"},        {"u_MVPMatrix", InputValue::MvpMatrix, "mat4"},
    {"u_SinTime", InputValue::SinTime, "vec4"},          {"u_CosTime", InputValue::CosTime, "vec4"},
    {"u_screenSize", InputValue::PixelSize, "vec2"},
};

const InputRow kShadertoyRows[] = {
    {"iResolution", InputValue::PixelSize3, "vec3"},
    {"iTime", InputValue::Time, "float"},
    {"iTimeDelta", InputValue::TimeDelta, "float"},
    {"iFrameRate", InputValue::FrameRate, "float"},
    {"iFrame", InputValue::FrameIndex, "int"},
    {"iMouse", InputValue::MouseShadertoy, "vec4"},
    {"iDate", InputValue::Date, "vec4"},
    {"iSampleRate", InputValue::SampleRate, "float"},
    {"iChannelResolution", InputValue::ChannelResolution, "vec3[4]"},
    {"iChannelTime", InputValue::ChannelTime, "float[4]"},
};

// The Book of Shaders, glslViewer and GLSL Sandbox share no name, so one table serves both.
const InputRow kWebGl1Rows[] = {
    {"u_time", InputValue::Time, "float"},           {"u_resolution", InputValue::PixelSize, "vec2"},
    {"u_mouse", InputValue::MousePixels, "vec2"},    {"u_delta", InputValue::TimeDelta, "float"},
    {"u_frame", InputValue::FrameIndex, "int"},      {"u_date", InputValue::Date, "vec4"},
    {"time", InputValue::Time, "float"},             {"resolution", InputValue::PixelSize, "vec2"},
    {"mouse", InputValue::MouseUnit, "vec2"},        {"surfaceSize", InputValue::SurfaceSize, "vec2"},
    {"backbuffer", InputValue::PreviousFrame, "sampler2D"},
};

// These two lists only choose between the dialects; the inputs themselves come from kWebGl1Rows. A
// new name needs a place in both, or it is either supplied without being recognised or recognised
// without being supplied.
const char* const kBookNames[] = {"u_time", "u_resolution", "u_mouse", "u_delta", "u_frame", "u_date"};
const char* const kSandboxNames[] = {"time", "resolution", "mouse", "surfaceSize", "backbuffer"};

// Counts only uniforms the text declares at file scope; merely using a name such as time, perhaps
// as a local, says nothing about the dialect.
template <std::size_t N>
int countDeclared(const TextFacts& facts, const char* const (&names)[N])
{
    int n = 0;
    for (const char* name : names)
        n += facts.declaresUniform(name) ? 1 : 0;
    return n;
}

bool declaresOurs(const TextFacts& facts)
{
    for (const InputRow& row : kOurRows)
        if (facts.declaresUniform(row.name))
            return true;
    return facts.declaresVarying("v_position");
}

// The order of the tests matters. Shadertoy comes first because iTime, iResolution and iMouse are
// also names of our own inputs, so a pass that declares one of them would otherwise be taken for
// ours. A text that has a main is never Shadertoy, even with a mainImage beside it.
ShaderDialect recognise(const TextFacts& facts)
{
    const bool main = facts.functions.count("main") > 0;
    if (!main && facts.functions.count("mainImage") > 0)
        return ShaderDialect::Shadertoy;
    if (declaresOurs(facts))
        return ShaderDialect::Ours;
    const int book = countDeclared(facts, kBookNames);
    // surfacePosition is a varying, so countDeclared, which looks at uniforms, cannot see it and
    // it is added by hand.
    const int sandbox = countDeclared(facts, kSandboxNames) + (facts.declaresVarying("surfacePosition") ? 1 : 0);
    // With no known name at all the text counts as ours and reaches the driver unchanged.
    if (book == 0 && sandbox == 0)
        return ShaderDialect::Ours;
    // A tie goes to The Book of Shaders: a text declaring u_time and time scores 1 to 1. Both
    // dialects share one wrapper and one input table, so the choice affects the reported name, not
    // the inputs.
    return book >= sandbox ? ShaderDialect::BookOfShaders : ShaderDialect::GlslSandbox;
}

// ------------------------------------------------------------------------------------------------
// Names that desktop GLSL 3.30 (or a driver stricter than Mesa) takes for itself but WebGL leaves
// free. Words are renamed wherever the text uses them; function names only where the text defines
// a function by that name, since a desktop-only shader may call the built-in itself.

const char* const kWebGl2Words[] = {"noise1", "noise2", "noise3", "noise4", "precise", "buffer", "shared"};
// Longer than the WebGL 2 list because words such as smooth, layout, case and uint are already
// keywords in GLSL ES 3.00. A Shadertoy text can only use those as keywords, and a rename would
// break that use.
const char* const kWebGl1Words[] = {"noise1", "noise2",        "noise3",    "noise4",   "precise",  "buffer",
                                    "shared", "smooth",        "filter",   "common",   "partition",
                                    "active", "noperspective", "layout",    "uint",     "centroid", "case",
                                    "sample", "patch",         "subroutine", "resource", "coherent", "restrict",
                                    "readonly", "writeonly",   "uvec2",     "uvec3",    "uvec4"};
const char* const kDesktopFunctions[] = {
    "round",         "roundEven",     "trunc",          "tanh",           "sinh",           "cosh",
    "asinh",         "acosh",         "atanh",          "isnan",          "isinf",          "inverse",
    "transpose",     "determinant",   "outerProduct",   "texture",        "textureSize",    "texelFetch",
    "textureLod",    "textureGrad",   "textureProj",    "modf",           "fma",            "frexp",
    "ldexp",         "bitCount",      "findLSB",        "findMSB",        "bitfieldExtract", "bitfieldInsert",
    "bitfieldReverse", "uaddCarry",   "usubBorrow",     "umulExtended",   "imulExtended",   "floatBitsToInt",
    "floatBitsToUint", "intBitsToFloat", "uintBitsToFloat", "packUnorm2x16", "unpackUnorm2x16", "packHalf2x16",
    "unpackHalf2x16", "dFdxFine",     "dFdyFine",       "fwidthFine",     "dFdxCoarse",     "dFdyCoarse",
};
// Of those, the ones GLSL ES 3.00 has as well: a Shadertoy text cannot define them.
const char* const kEs3Functions[] = {"round",       "roundEven",     "trunc",          "tanh",          "sinh",
                                     "cosh",        "asinh",         "acosh",          "atanh",         "isnan",
                                     "isinf",       "inverse",       "transpose",      "determinant",   "outerProduct",
                                     "texture",     "textureSize",   "texelFetch",     "textureLod",    "textureGrad",
                                     "textureProj", "modf",          "floatBitsToInt", "floatBitsToUint", "intBitsToFloat",
                                     "uintBitsToFloat", "packUnorm2x16", "unpackUnorm2x16", "packHalf2x16",
                                     "unpackHalf2x16"};

// WebGL extensions whose features desktop GLSL 3.30 has built in: their directives go, and the
// suffixed names they bring are defined to the built-in ones.
const char* const kBuiltInExtensions[] = {"GL_OES_standard_derivatives", "GL_EXT_shader_texture_lod",
                                          "GL_EXT_frag_depth", "GL_EXT_draw_buffers"};
// The first of each pair is the name the text may write, the second what the prelude defines it
// to. A pair is emitted only when the text uses the first name and has no macro of its own by that
// name.
const char* const kExtensionNames[][2] = {
    {"texture2DLodEXT", "texture2DLod"}, {"texture2DProjLodEXT", "texture2DProjLod"},
    {"textureCubeLodEXT", "textureCubeLod"}, {"texture2DGradEXT", "textureGrad"},
    {"textureCubeGradEXT", "textureGrad"}, {"gl_FragDepthEXT", "gl_FragDepth"},
};

bool contains(const char* const* list, std::size_t n, const std::string& word)
{
    return std::find_if(list, list + n, [&](const char* w) { return word == w; }) != list + n;
}

template <std::size_t N>
bool contains(const char* const (&list)[N], const std::string& word)
{
    return contains(list, N, word);
}

// Counts in the original source, not the edited text. A directive continued with a backslash over
// two lines leaves one line feed, so the lines after it keep their numbers.
std::string lineFeedsOf(const std::string& source, std::size_t offset, std::size_t length)
{
    return std::string(static_cast<std::size_t>(std::count(source.begin() + static_cast<std::ptrdiff_t>(offset),
                                                            source.begin() + static_cast<std::ptrdiff_t>(offset + length),
                                                            '\n')),
                       '\n');
}

// A pass's text as the driver gets it: zeroes inserted, and #extension directives taken out (each
// replaced by its line feeds, so the lines keep their numbers) into `extensions` when they must
// come before the prelude's declarations, or dropped when desktop GLSL has their features.
struct PreparedText {
    std::string text;
    // Holds the zeroing only. Removed directives are not listed, since they change no column of
    // the code on other lines.
    std::vector<TextInsertion> insertions;
    std::vector<std::string> extensions;
    int zeroedVariables = 0;
    int zeroedParameters = 0;
};

// With zeroLocals off no edits are made and only #extension directives may change. liftExtensions
// is true for Shadertoy, whose prelude declares uniforms ahead of the text, and GLSL wants
// #extension before any declaration. The WebGL 1 prelude holds nothing but directives, so there
// the remaining ones can stay where they are.
PreparedText prepareText(const std::string& source, const std::vector<GlslToken>& tokens, bool zeroLocals,
                         bool liftExtensions)
{
    PreparedText prepared;
    std::vector<TextInsertion> edits;
    if (zeroLocals) {
        prepared.insertions = findZeroingInsertions(source, tokens);
        for (const TextInsertion& insertion : prepared.insertions) {
            // An insertion that starts with " = " gives one variable its value. Any other is the
            // run of assignments at the start of a function, one statement for each out parameter,
            // so counting semicolons counts parameters: two of them add 2.
            if (insertion.text.compare(0, 3, " = ") == 0)
                ++prepared.zeroedVariables;
            else
                prepared.zeroedParameters += static_cast<int>(std::count(insertion.text.begin(), insertion.text.end(), ';'));
        }
        edits = prepared.insertions;
    }
    // Directive removals are kept apart from the insertions the source map shifts columns by.
    struct Removal {
        std::size_t offset, length;
    };
    std::vector<Removal> removals;
    for (const GlslToken& t : tokens) {
        if (t.kind != Kind::Directive || directiveName(source, t) != "extension")
            continue;
        const std::string extension = directiveArgument(source, t);
        if (contains(kBuiltInExtensions, extension)) {
            removals.push_back({t.offset, t.length});
        } else if (liftExtensions) {
            prepared.extensions.push_back(t.text(source));
            removals.push_back({t.offset, t.length});
        }
    }
    std::string text = applyInsertions(source, edits);
    // Removals after insertions: shift each removal by the insertions before it.
    for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
        // Turns an offset in the source into one in the edited text. If " = float(0)", 11
        // characters, was inserted earlier, a directive at offset 120 now starts at 131. An
        // insertion at exactly the directive's offset counts as before it.
        std::size_t shift = 0;
        for (const TextInsertion& insertion : edits)
            if (insertion.offset <= it->offset)
                shift += insertion.text.size();
        text.replace(it->offset + shift, it->length, lineFeedsOf(source, it->offset, it->length));
    }
    prepared.text = std::move(text);
    return prepared;
}

// Texture2D leaves the switch and shares the final return, so a value outside the enum also gives
// sampler2D.
const char* samplerType(ChannelSampler sampler)
{
    switch (sampler) {
    case ChannelSampler::Cube: return "samplerCube";
    case ChannelSampler::Volume: return "sampler3D";
    case ChannelSampler::Texture2D: break;
    }
    return "sampler2D";
}

// In GLSL 3.30 the number applies to the line after the directive. Callers pass a base plus 1, so
// the first line of a Common pass is 10000001 and locate gets 1 back by subtracting the base.
std::string lineDirective(int line)
{
    return "#line " + std::to_string(line) + "\n";
}

ShaderInput inputOf(const InputRow& row)
{
    ShaderInput input;
    input.name = row.name;
    input.value = row.value;
    input.type = row.type;
    return input;
}

// The renames of a text, as #define lines, and what was renamed.
std::string renames(const TextFacts& facts, bool webGl2, std::vector<std::string>& renamed)
{
    std::string lines;
    // A word the text defines as a macro itself is left alone, because a second #define with
    // another body would clash with it. Otherwise the macro covers the declaration and the uses
    // alike: "smooth" becomes "nimbo_smooth" wherever it stands as a whole word.
    const auto rename = [&](const std::string& word) {
        if (facts.macros.count(word) > 0)
            return;
        lines += "#define " + word + " nimbo_" + word + "\n";
        renamed.push_back(word);
    };
    if (webGl2) {
        for (const char* word : kWebGl2Words)
            if (facts.uses(word))
                rename(word);
    } else {
        for (const char* word : kWebGl1Words)
            if (facts.uses(word))
                rename(word);
    }
    for (const char* function : kDesktopFunctions) {
        if (webGl2 && contains(kEs3Functions, function))
            continue;
        // A function that is only called keeps its name; renaming tanh in a text that does not
        // define it would send the call to a nimbo_tanh that does not exist.
        if (facts.functions.count(function) > 0)
            rename(function);
    }
    return lines;
}

// Gives "a", "a and b" or "a, b and c", and an empty string for an empty list.
std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    return out;
}

// Has to be the first thing in a program, since GLSL allows only white space and comments before
// #version. Both stages start with it, which keeps their versions equal.
const char* const kVersionLine = "#version 330 compatibility\n";

// The vertex program of every dialect but ours: the same transform as the built-in one, in the
// version of the fragment text, at the attribute location the node feeds (0). surfacePosition is
// GLSL Sandbox's: the view spans (-w/h / 2, -1/2) to (w/h / 2, 1/2), the sandbox's unzoomed surface.
std::string foreignVertex(bool surfacePosition)
{
    std::string text = kVersionLine;
    text += "layout(location = 0) in vec4 a_position;\n"
            "uniform mat4 u_MVPMatrix;\n";
    // The output and its scale uniform exist only when the fragment text declares the varying.
    // addVertexInputs must be given the same flag, so that nimbo_surfaceScale is listed as an
    // input exactly when this program declares it.
    if (surfacePosition)
        text += "uniform vec2 nimbo_surfaceScale;\n"
                "out vec2 surfacePosition;\n";
    text += "void main()\n{\n"
            "    gl_Position = u_MVPMatrix * a_position;\n";
    // Clip-space xy runs from -1 to 1 across the view when w is 1, so the span above needs a scale
    // of (w/h / 2, 1/2): at 1920 by 1080 the right edge lies at about 0.889 and the top at 0.5.
    if (surfacePosition)
        text += "    surfacePosition = gl_Position.xy * nimbo_surfaceScale;\n";
    text += "}\n";
    return text;
}

// The last value is the channel index, which wrapShadertoy fills with 0 to 3 for iChannel0 to
// iChannel3; -1 marks an input that is no channel.
void addVertexInputs(WrappedShader& wrapped, bool surfacePosition)
{
    wrapped.inputs.push_back({"u_MVPMatrix", InputValue::MvpMatrix, "mat4", -1});
    if (surfacePosition)
        wrapped.inputs.push_back({"nimbo_surfaceScale", InputValue::SurfaceScale, "vec2", -1});
}

// Adds at most two phrases. With 3 variables, 1 parameter and no renames the result is "zeroed 3
// variables declared without a value and 1 out parameter, as WebGL does"; with nothing handled the
// list stays empty.
void describeAdjustments(WrappedShader& wrapped, const PreparedText& prepared, const std::vector<std::string>& renamed)
{
    const auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
    std::string zeroed;
    if (prepared.zeroedVariables > 0)
        zeroed = count(prepared.zeroedVariables, "variable declared without a value", "variables declared without a value");
    if (prepared.zeroedParameters > 0)
        zeroed += (zeroed.empty() ? "" : " and ") + count(prepared.zeroedParameters, "out parameter", "out parameters");
    if (!zeroed.empty())
        wrapped.adjustments.push_back("zeroed " + zeroed + ", as WebGL does");
    if (!renamed.empty())
        wrapped.adjustments.push_back("renamed " + joined(renamed) + ", which desktop GLSL reserves");
}

void addInsertions(SourceMap& map, SourcePosition::Origin origin, const std::vector<TextInsertion>& insertions)
{
    for (const TextInsertion& insertion : insertions)
        map.insertions.push_back({origin, insertion.line, insertion.column, static_cast<int>(insertion.text.size())});
}

void wrapShadertoy(const std::string& text, const std::vector<GlslToken>& tokens, const TextFacts& facts,
                   const WrapOptions& options, WrappedShader& wrapped)
{
    // Facts of the pass and its Common text together, because one prelude serves both. If Common
    // defines fma and the pass calls it, the single #define renames the definition and the call;
    // judged separately, the two would come apart.
    TextFacts all = facts;
    std::vector<GlslToken> commonTokens;
    TextFacts commonFacts;
    if (options.common) {
        commonTokens = tokenizeGlsl(*options.common);
        commonFacts = scanText(*options.common, commonTokens);
        all.words.insert(commonFacts.words.begin(), commonFacts.words.end());
        all.macros.insert(commonFacts.macros.begin(), commonFacts.macros.end());
        all.functions.insert(commonFacts.functions.begin(), commonFacts.functions.end());
        all.uniforms.insert(all.uniforms.end(), commonFacts.uniforms.begin(), commonFacts.uniforms.end());
        // The two texts are checked for #version separately so that the message names the one to
        // change. Neither can keep such a line, since both end up after the prelude.
        if (commonFacts.hasVersion) {
            wrapped.refusal = "the Common pass has a #version line: remove it, the wallpaper compiles Shadertoy "
                              "passes as GLSL 3.30";
            return;
        }
    }
    if (facts.hasVersion) {
        wrapped.refusal = "remove the #version line: the wallpaper compiles Shadertoy passes as GLSL 3.30 itself";
        return;
    }

    PreparedText pass = prepareText(text, tokens, options.zeroLocals, true);
    PreparedText common;
    if (options.common)
        common = prepareText(*options.common, commonTokens, options.zeroLocals, true);
    std::vector<std::string> renamed;
    const std::string renameLines = renames(all, true, renamed);

    // The pieces follow a fixed order: version, extensions, renames, our declarations, Common, the
    // pass, then main. Extensions must precede the first declaration, and the macros and uniforms
    // must precede the text that uses them.
    std::string fragment = kVersionLine;
    fragment += lineDirective(kPreludeLineBase + 1);
    for (const std::string& extension : common.extensions)
        fragment += extension + "\n";
    for (const std::string& extension : pass.extensions)
        fragment += extension + "\n";
    fragment += renameLines;
    // Skipped when the text declares iGlobalTime as a uniform, since the macro would turn that
    // line into a second declaration of iTime.
    if (all.uses("iGlobalTime") && all.macros.count("iGlobalTime") == 0 && !all.declaresUniform("iGlobalTime"))
        fragment += "#define iGlobalTime iTime\n";
    if (all.uses("HW_PERFORMANCE") && all.macros.count("HW_PERFORMANCE") == 0)
        fragment += "#define HW_PERFORMANCE 1\n";
    for (const InputRow& row : kShadertoyRows) {
        // The input is listed even when the text declares the uniform itself; only our declaration
        // is left out then, so that the name is not declared twice.
        wrapped.inputs.push_back(inputOf(row));
        if (all.declaresUniform(row.name))
            continue;
        std::string type = row.type, array;
        // Splits "vec3[4]" into "vec3" and "[4]", giving "uniform vec3 iChannelResolution[4];".
        // The suffix is copied before the resize cuts it off.
        const std::size_t bracket = type.find('[');
        if (bracket != std::string::npos) {
            array = type.substr(bracket);
            type.resize(bracket);
        }
        fragment += "uniform " + type + " " + row.name + array + ";\n";
    }
    for (int c = 0; c < 4; ++c) {
        const std::string name = "iChannel" + std::to_string(c);
        const char* type = samplerType(options.channels[c]);
        wrapped.inputs.push_back({name, InputValue::Channel, type, c});
        if (!all.declaresUniform(name))
            fragment += std::string("uniform ") + type + " " + name + ";\n";
    }
    fragment += "out vec4 nimbo_fragColor;\n";
    for (const char* const* pair : kExtensionNames)
        if (all.uses(pair[0]) && all.macros.count(pair[0]) == 0)
            fragment += std::string("#define ") + pair[0] + " " + pair[1] + "\n";
    if (options.common) {
        // Common comes before the pass so that the pass can use what it declares. The added line
        // feed matters when a text does not end in one: the #line that follows would otherwise sit
        // on its last line, where a directive is not allowed.
        fragment += lineDirective(kCommonLineBase + 1) + common.text + "\n";
        addInsertions(wrapped.map, SourcePosition::Origin::Common, common.insertions);
    }
    fragment += lineDirective(1) + pass.text + "\n";
    addInsertions(wrapped.map, SourcePosition::Origin::File, pass.insertions);
    fragment += lineDirective(kEpilogueLineBase + 1);
    fragment += "void main()\n{\n"
                "    vec4 colour = vec4(0.0);\n"
                "    mainImage(colour, gl_FragCoord.xy);\n";
    fragment += options.opaque ? "    nimbo_fragColor = vec4(colour.rgb, 1.0);\n" : "    nimbo_fragColor = colour;\n";
    fragment += "}\n";

    wrapped.vertex = foreignVertex(false);
    wrapped.fragment = std::move(fragment);
    addVertexInputs(wrapped, false);
    // A copy used only to add up the counts of both texts, so that 2 variables in the pass and 1
    // in Common are reported as 3. The insertions were already recorded above under their separate
    // origins.
    PreparedText both = pass;
    both.zeroedVariables += common.zeroedVariables;
    both.zeroedParameters += common.zeroedParameters;
    describeAdjustments(wrapped, both, renamed);
}

// Unlike wrapShadertoy, the prelude declares no uniforms: a WebGL 1 text declares its own, and its
// main is kept under another name and called from ours.
void wrapWebGl1(const std::string& text, const std::vector<GlslToken>& tokens, const TextFacts& facts,
                const WrapOptions& options, WrappedShader& wrapped)
{
    if (facts.hasVersion) {
        wrapped.refusal = std::string("remove the #version line: the wallpaper compiles ") + dialectName(wrapped.dialect) +
                          " shaders as GLSL 3.30 itself";
        return;
    }
    const bool surfacePosition = facts.declaresVarying("surfacePosition");
    PreparedText pass = prepareText(text, tokens, options.zeroLocals, false);
    std::vector<std::string> renamed;

    std::string fragment = kVersionLine;
    fragment += lineDirective(kPreludeLineBase + 1);
    fragment += renames(facts, false, renamed);
    for (const char* const* pair : kExtensionNames)
        if (facts.uses(pair[0]) && facts.macros.count(pair[0]) == 0)
            fragment += std::string("#define ") + pair[0] + " " + pair[1] + "\n";
    // The file's main runs inside ours, which zeroes the colour first, as WebGL does for a shader
    // that leaves pixels unwritten.
    fragment += "#define main nimbo_main\n";
    fragment += lineDirective(1) + pass.text + "\n";
    addInsertions(wrapped.map, SourcePosition::Origin::File, pass.insertions);
    fragment += lineDirective(kEpilogueLineBase + 1);
    // Without the #undef our main would be renamed as well, and the program would have no entry
    // point.
    fragment += "#undef main\n"
                "void main()\n{\n"
                "    gl_FragColor = vec4(0.0);\n"
                "    nimbo_main();\n";
    // Comes after the call so that it overrides the alpha the file wrote. A return in the file's
    // main only leaves nimbo_main, so this line is still reached.
    if (options.opaque)
        fragment += "    gl_FragColor.a = 1.0;\n";
    fragment += "}\n";
    // Only uniforms the text declares become inputs, but from the whole table: a file recognised
    // as The Book of Shaders that also declares time gets that one too.
    for (const InputRow& row : kWebGl1Rows)
        if (facts.declaresUniform(row.name))
            wrapped.inputs.push_back(inputOf(row));
    wrapped.vertex = foreignVertex(surfacePosition);
    wrapped.fragment = std::move(fragment);
    addVertexInputs(wrapped, surfacePosition);
    describeAdjustments(wrapped, pass, renamed);
}

} // namespace

const char* dialectName(ShaderDialect dialect)
{
    switch (dialect) {
    case ShaderDialect::Ours: return "ours";
    case ShaderDialect::Shadertoy: return "Shadertoy";
    case ShaderDialect::BookOfShaders: return "The Book of Shaders";
    case ShaderDialect::GlslSandbox: return "GLSL Sandbox";
    }
    return "";
}

// Uses the same scan and the same rules as wrapShader, so the two agree about a given text.
ShaderDialect recogniseDialect(const std::string& text)
{
    return recognise(scanText(text, tokenizeGlsl(text)));
}

const std::vector<ShaderInput>& ourInputs()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. wrapShader copies the list into its result.
    static const std::vector<ShaderInput> inputs = [] {
        std::vector<ShaderInput> list;
        for (const InputRow& row : kOurRows)
            list.push_back(inputOf(row));
        return list;
    }();
    return inputs;
}

// For our own dialect the options have no effect: nothing is zeroed, renamed or made opaque, and
// the map stays empty, so locate returns the driver's position as it is.
WrappedShader wrapShader(const std::string& text, const WrapOptions& options)
{
    const std::vector<GlslToken> tokens = tokenizeGlsl(text);
    const TextFacts facts = scanText(text, tokens);
    WrappedShader wrapped;
    wrapped.dialect = recognise(facts);
    switch (wrapped.dialect) {
    case ShaderDialect::Ours:
        wrapped.vertex = cocos2d::positionVert;
        wrapped.fragment = text;
        wrapped.inputs = ourInputs();
        break;
    case ShaderDialect::Shadertoy: wrapShadertoy(text, tokens, facts, options, wrapped); break;
    case ShaderDialect::BookOfShaders:
    case ShaderDialect::GlslSandbox: wrapWebGl1(text, tokens, facts, options, wrapped); break;
    }
    return wrapped;
}

SourcePosition SourceMap::locate(int line, int column) const
{
    SourcePosition at;
    if (line <= 0)
        return at;
    if (line > kEpilogueLineBase) {  // the prelude's lines lie beyond the epilogue's
        at.origin = SourcePosition::Origin::Wrapper;
        return at;
    }
    at.origin = line > kCommonLineBase ? SourcePosition::Origin::Common : SourcePosition::Origin::File;
    at.line = line > kCommonLineBase ? line - kCommonLineBase : line;
    at.column = column;
    if (column <= 0)
        return at;
    // Back through the insertions on this line, left to right: a column past one moves back by
    // its length, a column inside one is where it was inserted.
    int shift = 0;
    // Take one insertion at column 8 with length 11. Driver column 5 lies before it and stays 5,
    // columns 8 to 18 lie inside and become 8, and column 19 becomes 19 - 11 = 8, the character
    // that followed the insertion point.
    for (const Insertion& insertion : insertions) {
        if (insertion.origin != at.origin || insertion.line != at.line)
            continue;
        // Insertion columns refer to the unedited text, so the lengths already passed are added
        // before comparing with the driver's column: after an insertion of 11, one recorded at
        // column 15 starts at 26.
        const int start = insertion.column + shift;
        // Stopping here is right only because the insertions of a line are stored from left to
        // right; one stored out of order would be missed.
        if (column < start)
            break;
        if (column < start + insertion.length) {
            at.column = insertion.column;
            return at;
        }
        shift += insertion.length;
    }
    at.column = column - shift;
    return at;
}
