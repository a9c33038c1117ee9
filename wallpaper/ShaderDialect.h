#pragma once

// The dialects people paste, told apart by a file's text, and each one wrapped into what the
// driver compiles, without changing the file itself.
//
// - Ours: the nine wallpapers and every file that declares our inputs. The text goes to the
//   driver exactly as read, with the built-in vertex program, under GLSL 1.10.
// - Shadertoy: `void mainImage(out vec4, in vec2)` and no main(). Written for WebGL 2 (GLSL ES
//   3.00), compiled here as desktop GLSL 3.30 (compatibility profile, which every driver of an
//   OpenGL 3.3 context takes) after a prelude that declares Shadertoy's inputs; a main() of ours
//   calls mainImage with gl_FragCoord and forces the image's alpha to 1.
// - The Book of Shaders / glslViewer: `u_time`, `u_resolution`, `u_mouse`, `u_delta`, `u_frame`,
//   `u_date`, written to gl_FragColor. WebGL 1 (GLSL ES 1.00), compiled as GLSL 3.30
//   compatibility, which takes its precision statements, gl_FragColor and texture2D as they are.
// - GLSL Sandbox: `time`, `resolution`, `mouse` (0 to 1), `surfaceSize`, the varying
//   `surfacePosition` (written by our vertex program when declared) and `backbuffer`, the
//   previous frame. WebGL 1 as well.
//
// Every wrapper puts the file's text after a `#line 1`, so the driver's messages give the file's
// own line numbers; the wrapper's own lines and a Common pass carry line numbers far beyond any
// file's (SourceMap tells them apart).
//
// What WebGL does that desktop GLSL does not, handled without changing what a correct shader
// means:
// - Locals are zeroed: WebGL zeroes a variable declared without a value, desktop GLSL leaves it
//   undefined. A local or global of a scalar, vector or matrix type declared without a value gets
//   ` = T(0)` inserted after its name, and an `out` parameter of such a type is zeroed at the
//   start of its function. (Arrays and structs are left as written.) The colour a pass writes
//   starts at 0 too: a pixel the shader leaves unwritten is black, not whatever the driver had.
// - Names that are keywords or built-in functions of desktop GLSL but free in WebGL (`noise1`,
//   `precise`, `smooth`, `sample`, `filter`, ...) are renamed by a #define in the prelude, only
//   when the text uses them and does not define them itself.
// - `texture2D` and `textureCube` stay: the compatibility profile has them. `iGlobalTime` (the
//   older name of iTime) and `HW_PERFORMANCE` are defined when a Shadertoy text uses them.

#include <string>
#include <vector>

#include "wallpaper/ShaderInputs.h"

enum class ShaderDialect { Ours, Shadertoy, BookOfShaders, GlslSandbox };

// "ours", "Shadertoy", "The Book of Shaders", "GLSL Sandbox": what check prints.
const char* dialectName(ShaderDialect dialect);

ShaderDialect recogniseDialect(const std::string& text);

// The sampler a Shadertoy channel is declared as: what its input is.
enum class ChannelSampler { Texture2D, Cube, Volume };

struct WrapOptions {
    // A buffer pass keeps the alpha it writes; the picture on screen is opaque. Also off for an
    // image pass drawn into a target of its own (a GLSL Sandbox backbuffer): its copy to the
    // screen makes it opaque there.
    bool opaque = true;
    ChannelSampler channels[4] = {ChannelSampler::Texture2D, ChannelSampler::Texture2D, ChannelSampler::Texture2D,
                                  ChannelSampler::Texture2D};
    // A Shadertoy folder's Common pass, put in front of the pass's own text.
    const std::string* common = nullptr;
    // Off only to check whether zeroing broke a text (it never should).
    bool zeroLocals = true;
};

// Where a line of the wrapped text came from.
struct SourcePosition {
    enum class Origin { File, Common, Wrapper };
    Origin origin = Origin::File;
    int line = 0;    // 0 when unknown
    int column = 0;  // 0 when unknown
};

// Turns the driver's line and column in the wrapped fragment text back into the file's own.
class SourceMap {
public:
    SourcePosition locate(int line, int column) const;

    // Where zeroing inserted text: columns after it are shifted back.
    struct Insertion {
        SourcePosition::Origin origin;
        int line;
        int column;  // in the file's own text, where the inserted text starts
        int length;
    };
    std::vector<Insertion> insertions;
};

struct WrappedShader {
    ShaderDialect dialect = ShaderDialect::Ours;
    std::string vertex;    // empty for our own dialect: the built-in vertex program
    std::string fragment;  // for our own dialect, the file's text unchanged
    std::vector<ShaderInput> inputs;
    SourceMap map;
    // What the wrapper handled, one short phrase each, for check: "zeroed 3 locals declared without a value".
    std::vector<std::string> adjustments;
    // Non-empty when the text cannot be wrapped as it stands: one line saying what to change.
    std::string refusal;
};

// Line numbers the wrapped text gives the parts that are not the file's own.
constexpr int kCommonLineBase = 10000000;
constexpr int kEpilogueLineBase = 20000000;
constexpr int kPreludeLineBase = 30000000;

WrappedShader wrapShader(const std::string& text, const WrapOptions& options = WrapOptions());

// The inputs our own dialect is given: the nine uniforms of the node.
const std::vector<ShaderInput>& ourInputs();
