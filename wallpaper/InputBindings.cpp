/*
 * Supplies shader uniforms from a frame's record. Binding comes first: it looks up each input by
 * name in the program, drops what the program does not use, and sorts the rest into plain values
 * and samplers. Writing then runs per frame over the plain values alone, computing each in double
 * and converting it to the declared base type. The locations belong to the bound program, so a
 * different program needs a new bind.
 */
#include "wallpaper/InputBindings.h"

#include <cmath>
#include <cstdint>

#include "renderer/backend/GL.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"

using cocos2d::backend::ProgramState;
using cocos2d::backend::UniformInfo;

// These counts must match what inputValue returns for the same value. Zero marks inputs that have
// no numbers to write, and bind leaves those out of _bound.
int componentsOf(InputValue value)
{
    switch (value) {
    case InputValue::Time:
    case InputValue::TimeDelta:
    case InputValue::FrameRate:
    case InputValue::FrameIndex:
    case InputValue::SampleRate: return 1;
    case InputValue::PixelSize:
    case InputValue::MousePixels:
    case InputValue::MouseUnit:
    case InputValue::PointerDesign:
    case InputValue::CentreDesign:
    case InputValue::SurfaceSize:
    case InputValue::SurfaceScale: return 2;
    case InputValue::PixelSize3: return 3;
    case InputValue::Date:
    case InputValue::MouseShadertoy:
    case InputValue::SinTime:
    case InputValue::CosTime:
    case InputValue::ChannelTime: return 4;
    case InputValue::ChannelResolution: return 12;
    case InputValue::MvpMatrix: return 16;
    case InputValue::Channel:
    case InputValue::PreviousFrame:
    case InputValue::Unwritten: return 0;
    }
    return 0;
}

bool isSampler(InputValue value)
{
    return value == InputValue::Channel || value == InputValue::PreviousFrame;
}

namespace {

// Booleans are grouped with integers, so write sends them as ints: 0 is false, anything else true.
bool isIntegerType(unsigned int glType)
{
    switch (glType) {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_BOOL:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_BOOL_VEC4: return true;
    default: return false;
    }
}

// Searches by location, not name, so the spelling used for the lookup need not equal the key in
// the program's table. Null means no active uniform sits there.
const UniformInfo* findInfo(const ProgramState& state, const cocos2d::backend::UniformLocation& location)
{
    for (const auto& uniform : state.getProgram()->getActiveUniforms())
        if (uniform.second.location == location.location)
            return &uniform.second;
    return nullptr;
}

// Pixels per design point, along each axis.
void designScale(const FrameInputs& frame, double& sx, double& sy)
{
    // 2880 pixels over 1440 points give 2. An empty design size gives 1, which avoids dividing by
    // zero and leaves points equal to pixels.
    sx = frame.design.width > 0.0f ? frame.pixels.width / static_cast<double>(frame.design.width) : 1.0;
    sy = frame.design.height > 0.0f ? frame.pixels.height / static_cast<double>(frame.design.height) : 1.0;
}

} // namespace

// Fills the front of out and returns how many entries are set; the rest are left untouched, so
// callers must read no further. Pointer positions arrive in design points and are scaled here only
// for the values that are in pixels.
int inputValue(InputValue value, const FrameInputs& frame, double out[16])
{
    const double w = frame.pixels.width, h = frame.pixels.height;
    const double aspect = h > 0.0 ? w / h : 1.0;
    const PointerInput& p = frame.pointer;
    double sx = 1.0, sy = 1.0;
    designScale(frame, sx, sy);
    const double t = frame.time;
    switch (value) {
    case InputValue::Time: out[0] = t; return 1;
    case InputValue::TimeDelta: out[0] = frame.delta; return 1;
    case InputValue::FrameRate: out[0] = frame.frameRate; return 1;
    // A double holds any int frame number exactly; for a float uniform, write narrows it, and
    // above 16777216 neighbouring numbers can merge.
    case InputValue::FrameIndex: out[0] = frame.frame; return 1;
    case InputValue::SampleRate: out[0] = 44100.0; return 1;
    case InputValue::Date:
        out[0] = frame.date.year;
        out[1] = frame.date.month;
        out[2] = frame.date.day;
        out[3] = frame.date.seconds;
        return 4;
    case InputValue::PixelSize:
        out[0] = w;
        out[1] = h;
        return 2;
    case InputValue::PixelSize3:
        out[0] = w;
        out[1] = h;
        out[2] = 1.0;
        return 3;
    case InputValue::MouseShadertoy:
        // Shadertoy: all zero before the first press; xy the pointer while the button is (or was
        // last) down, z where it went down, negative once it is up again, w the same height,
        // positive only in the frame of the press.
        if (!p.everPressed) {
            out[0] = out[1] = out[2] = out[3] = 0.0;
        } else {
            out[0] = p.position.x * sx;
            out[1] = p.position.y * sy;
            // The sign carries the button's state, so fabs removes any sign the coordinate has
            // itself. A press at x = 100 with a scale of 2 gives 200 while held and -200 after
            // release.
            out[2] = (p.down ? 1.0 : -1.0) * std::fabs(p.pressedAt.x * sx);
            out[3] = (p.pressedThisFrame ? 1.0 : -1.0) * std::fabs(p.pressedAt.y * sy);
        }
        return 4;
    case InputValue::MousePixels:
        out[0] = p.position.x * sx;
        out[1] = p.position.y * sy;
        return 2;
    case InputValue::MouseUnit:
        // Both numbers are in design points, so no pixel scale is needed. The result is not
        // clamped: a pointer outside the view goes below 0 or above 1. Without a size the middle,
        // 0.5, stands in.
        out[0] = frame.design.width > 0.0f ? p.position.x / static_cast<double>(frame.design.width) : 0.5;
        out[1] = frame.design.height > 0.0f ? p.position.y / static_cast<double>(frame.design.height) : 0.5;
        return 2;
    case InputValue::PointerDesign:
        out[0] = p.position.x;
        out[1] = p.position.y;
        return 2;
    case InputValue::CentreDesign:
        out[0] = frame.design.width * 0.5;
        out[1] = frame.design.height * 0.5;
        return 2;
    case InputValue::MvpMatrix:
        for (int i = 0; i < 16; ++i)
            out[i] = frame.mvp.m[i];
        return 16;
    case InputValue::SinTime:
    case InputValue::CosTime: {
        // In single precision, as the node computes them for our own dialect.
        const float ft = frame.time;
        // At 8 seconds the first three are 1, 2 and 4; only the last is a sine or cosine.
        out[0] = ft * 0.125f;
        out[1] = ft * 0.25f;
        out[2] = ft * 0.5f;
        out[3] = value == InputValue::SinTime ? std::sin(ft) : std::cos(ft);
        return 4;
    }
    case InputValue::ChannelResolution:
        // Packed three to a channel with no padding: channel 2 occupies out[6] to out[8].
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                out[c * 3 + k] = frame.channelResolution[c][k];
        return 12;
    case InputValue::ChannelTime:
        out[0] = out[1] = out[2] = out[3] = 0.0;
        return 4;
    case InputValue::SurfaceSize:
        // The height is the unit: 1920x1080 gives about 1.78 by 1, and SurfaceScale below is half
        // of that, about 0.89 by 0.5.
        out[0] = aspect;
        out[1] = 1.0;
        return 2;
    case InputValue::SurfaceScale:
        out[0] = aspect * 0.5;
        out[1] = 0.5;
        return 2;
    case InputValue::Channel:
    case InputValue::PreviousFrame:
    case InputValue::Unwritten: return 0;
    }
    return 0;
}

void InputBindings::bind(ProgramState* state, const std::vector<ShaderInput>& inputs)
{
    // Cleared before the null check, so binding to nothing also forgets the previous program's
    // locations.
    _bound.clear();
    _samplers.clear();
    if (!state || !state->getProgram())
        return;
    _bound.reserve(inputs.size());
    for (const ShaderInput& input : inputs) {
        const cocos2d::backend::UniformLocation location = state->getUniformLocation(input.name);
        // A uniform the shader declares but never uses may be dropped when the program is linked.
        // It then has no location, and its input is skipped without an error.
        const UniformInfo* info = location.isValid() ? findInfo(*state, location) : nullptr;
        if (!info)
            continue;
        if (isSampler(input.value)) {
            // A sampler input whose uniform is declared as another type goes into neither list.
            if (info->isSampler) {
                Sampler sampler;
                sampler.location = info->location;
                sampler.value = input.value;
                sampler.channel = input.channel;
                // The previous frame has a fixed unit of its own; other samplers use their channel
                // number as the unit.
                sampler.unit = input.value == InputValue::PreviousFrame ? kPreviousFrameUnit : input.channel;
                _samplers.push_back(sampler);
            }
            continue;
        }
        // The opposite mismatch: numbers must not be written to a uniform that is a sampler, whose
        // value is a texture unit.
        if (componentsOf(input.value) == 0 || info->isSampler)
            continue;
        Bound bound;
        bound.location = location;
        bound.value = input.value;
        // Settled once here, so that write need not look up the type each frame.
        bound.integer = isIntegerType(info->glType);
        _bound.push_back(bound);
    }
}

// The state must use the program given to bind, as the stored locations mean nothing in another.
void InputBindings::write(ProgramState* state, const FrameInputs& frame) const
{
    if (!state)
        return;
    for (const Bound& bound : _bound) {
        // Sixteen entries hold the largest value, the matrix. They start uninitialised, and only
        // the first n are read.
        double values[16];
        const int n = inputValue(bound.value, frame, values);
        // Bits of the declared type: setUniform copies bytes, clamped to the uniform's storage.
        if (bound.integer) {
            // Adding a half before the floor rounds to the nearest integer, where a bare cast
            // would cut off the fraction: a frame rate of 59.6 becomes 60, not 59.
            std::int32_t ints[16];
            for (int i = 0; i < n; ++i)
                ints[i] = static_cast<std::int32_t>(std::floor(values[i] + 0.5));
            state->setUniform(bound.location, ints, static_cast<std::size_t>(n) * sizeof(std::int32_t));
        } else {
            float floats[16];
            for (int i = 0; i < n; ++i)
                floats[i] = static_cast<float>(values[i]);
            state->setUniform(bound.location, floats, static_cast<std::size_t>(n) * sizeof(float));
        }
    }
}
