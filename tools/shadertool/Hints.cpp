/*
 * Picks one piece of advice for a shader that failed to build, from the driver's error texts, the
 * shader's dialect and its source. Undeclared names are looked at first, error by error, because
 * they say most clearly which site a shader came from; after that come phrases searched for across
 * all the errors. The first rule that fits returns its hint, so the order of the rules is their
 * priority. The phrases are matched exactly as drivers word them, and an error worded otherwise
 * simply gets no hint.
 */
#include "shadertool/Hints.h"

#include <regex>

namespace shadertool {

namespace {

const char* const kShadertoyNames[] = {"iTime",        "iResolution",        "iMouse",       "iTimeDelta",
                                       "iFrame",       "iFrameRate",         "iDate",        "iChannel0",
                                       "iChannel1",    "iChannel2",          "iChannel3",    "iChannelResolution",
                                       "iChannelTime", "iSampleRate",        "iGlobalTime"};
const char* const kBookNames[] = {"u_time", "u_resolution", "u_mouse", "u_delta", "u_frame", "u_date"};
const char* const kSandboxNames[] = {"time", "resolution", "mouse", "backbuffer", "surfaceSize"};
// What each of those is declared as, for the line to write.
const char* typeOf(const std::string& name)
{
    if (name == "u_frame")
        return "int";
    if (name == "u_date")
        return "vec4";
    if (name == "backbuffer")
        return "sampler2D";
    if (name == "u_resolution" || name == "u_mouse" || name == "resolution" || name == "mouse" || name == "surfaceSize")
        return "vec2";
    return "float";
}

// N is taken from the array itself, so the lists can grow without a count to keep in step.
template <std::size_t N>
bool isOneOf(const std::string& name, const char* const (&names)[N])
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// The identifier an "undeclared" message is about, as Mesa (`x'), NVIDIA and AMD ('x') quote it.
std::string undeclaredName(const std::string& message)
{
    // The opening and closing quotes need not match, as Mesa opens with a backtick and closes with
    // an apostrophe. From "`iTime' undeclared" it takes iTime. The first quoted identifier in the
    // message wins.
    static const std::regex quoted(R"([`'"]([A-Za-z_][A-Za-z0-9_]*)['"])");
    if (message.find("undeclared") == std::string::npos)
        return std::string();
    std::smatch m;
    return std::regex_search(message, m, quoted) ? std::string(m[1]) : std::string();
}

// True if one error or more contains the phrase; upper and lower case count as different.
bool mentions(const std::vector<Diagnostic>& errors, const char* phrase)
{
    for (const Diagnostic& d : errors)
        if (d.message.find(phrase) != std::string::npos)
            return true;
    return false;
}

// Looks at the raw text, so a mainImage inside a comment counts as well.
bool hasMainImage(const std::string& text)
{
    static const std::regex mainImage(R"(\bvoid\s+mainImage\s*\()");
    return std::regex_search(text, mainImage);
}

} // namespace

// Returns an empty string when no rule fits. An error whose undeclared name is in none of the
// lists does not end the search; the next error is tried.
std::string hintFor(ShaderDialect dialect, const std::string& text, const std::vector<Diagnostic>& errors)
{
    for (const Diagnostic& d : errors) {
        const std::string name = undeclaredName(d.message);
        if (name.empty())
            continue;
        // In the Shadertoy dialect these names are skipped, since advice to declare them or to
        // change to mainImage would not help there.
        if (isOneOf(name, kShadertoyNames) && dialect != ShaderDialect::Shadertoy) {
            if (hasMainImage(text))
                return "this reads Shadertoy's inputs: take out its main() and the wallpaper runs it as a Shadertoy "
                       "shader, with main, " + name + " and the other inputs of its own";
            return "declare " + name + " (uniform float iTime; uniform vec2 iResolution;), or write the shader as "
                   "Shadertoy's void mainImage(out vec4 fragColor, in vec2 fragCoord) without main()";
        }
        // For u_mouse the line to write comes out as "uniform vec2 u_mouse".
        if ((isOneOf(name, kBookNames) || isOneOf(name, kSandboxNames)) && dialect != ShaderDialect::Shadertoy)
            return std::string("declare it as the shader's own site does: uniform ") + typeOf(name) + " " + name +
                   "; the wallpaper then gives it its value";
    }
    // Our own dialect is left out because the advice is to turn to it.
    if (dialect != ShaderDialect::Ours && (mentions(errors, "is not supported") || mentions(errors, "unsupported version")))
        return std::string("this driver has no GLSL 3.30: the ") + dialectName(dialect) +
               " dialect needs OpenGL 3.3, our own dialect (GLSL 1.10) does not";
    if (dialect == ShaderDialect::Shadertoy) {
        for (const Diagnostic& d : errors) {
            static const std::regex missing(R"(no function with name '([A-Za-z_][A-Za-z0-9_]*)')");
            std::smatch m;
            // A missing mainImage is let through here, since it is the shader's own entry point
            // and not something from a Common tab; the next rule explains it.
            if (std::regex_search(d.message, m, missing) && std::string(m[1]) != "mainImage")
                return std::string(m[1]) + " is defined nowhere in the file: if it is in the shader's Common tab on "
                       "Shadertoy, import its export (nimbo-shader import), or make a folder with Image.glsl and "
                       "that tab as Common.glsl";
        }
        if (mentions(errors, "mainImage"))
            return "mainImage must be void mainImage(out vec4 fragColor, in vec2 fragCoord), as on Shadertoy";
        // Both phrases are argument lists from a failed texture call: a 2D sampler read with three
        // or four coordinates.
        if (mentions(errors, "(sampler2D, vec3") || mentions(errors, "(sampler2D, vec4"))
            return "a channel is read with a direction, as a cubemap is: the wallpaper has no cubemaps, so give it "
                   "none in wallpaper.toml (iChannel0 = { missing = \"cubemap\" }) and it reads black";
    }
    // These rules are about the limits of GLSL 1.10, so they are kept from the dialects that get
    // 3.30.
    if (dialect == ShaderDialect::Ours) {
        if (mentions(errors, "int") && (mentions(errors, "initializer of type int") || mentions(errors, "implicitly convert")))
            return "GLSL 1.10 turns no int into a float: write 1.0, not 1 (a Shadertoy shader, with mainImage, gets "
                   "GLSL 3.30, which does)";
        if (mentions(errors, "array constructors") || mentions(errors, "GLSL 1.20"))
            return "GLSL 1.10 has no array constructors or const arrays: fill the array in a function, or write the "
                   "shader as Shadertoy's mainImage, which gets GLSL 3.30";
        if (mentions(errors, "precision"))
            return "GLSL 1.10 takes precision statements only inside #ifdef GL_ES ... #endif";
    }
    // An error that names nimbo_main is read as a missing main(), for the two dialects whose
    // shaders bring their own.
    if ((dialect == ShaderDialect::BookOfShaders || dialect == ShaderDialect::GlslSandbox) &&
        mentions(errors, "nimbo_main"))
        return "the file has no void main(): The Book of Shaders and GLSL Sandbox shaders write gl_FragColor in main()";
    return std::string();
}

} // namespace shadertool
