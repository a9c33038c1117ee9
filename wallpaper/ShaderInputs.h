#pragma once

// The inputs a wallpaper shader reads, whatever dialect it is written in: what value each one
// carries, so that the draw can look them up once and write them every frame (InputBindings).

#include <string>

enum class InputValue {
    Time,               // float: the clock in seconds (modulo the file's loop period)
    TimeDelta,          // float: seconds since the frame before
    FrameRate,          // float: frames a second
    FrameIndex,         // int: frames drawn before this one
    Date,               // vec4: year, month counting from 0, day of the month, seconds since midnight
    PixelSize,          // vec2: the view's size in pixels
    PixelSize3,         // vec3: the view's size in pixels and 1, the pixels' aspect
    MouseShadertoy,     // vec4: pixels; xy the pointer, zw where the button went down, signed as Shadertoy does
    MousePixels,        // vec2: the pointer in pixels, origin lower left
    MouseUnit,          // vec2: the pointer from 0 to 1 across the view, origin lower left
    PointerDesign,      // vec2: the pointer in design points (our own dialect)
    CentreDesign,       // vec2: the view's centre in design points
    MvpMatrix,          // mat4: the vertex program's transform
    SinTime,            // vec4: (t/8, t/4, t/2, sin t)
    CosTime,            // vec4: (t/8, t/4, t/2, cos t)
    SampleRate,         // float: the sound's sample rate, 44100
    ChannelResolution,  // vec3[4]: each channel's size in pixels, 0 for a channel without an input
    ChannelTime,        // float[4]: each channel's playback time: 0, nothing here plays
    SurfaceSize,        // vec2: (width / height, 1), GLSL Sandbox's surface
    SurfaceScale,       // vec2: (width / height / 2, 1/2), for the vertex program's surfacePosition
    Channel,            // sampler: the texture of channel `channel`
    PreviousFrame,      // sampler: this pass's own picture of the frame before
    Unwritten,          // declared by the dialect but never given a value (our iChannel0)
};

struct ShaderInput {
    std::string name;
    InputValue value = InputValue::Unwritten;
    std::string type;  // the GLSL type the dialect gives it: "vec3", "int", "sampler2D", "vec3[4]"
    int channel = -1;  // for InputValue::Channel
};

// Floats (or ints) the value fills: 16 for the matrix, 12 for the channel sizes, 0 for samplers.
int componentsOf(InputValue value);
bool isSampler(InputValue value);
