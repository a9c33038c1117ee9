#pragma once

#include <vector>

#include "renderer/backend/Types.h"
#include "wallpaper/FrameInputs.h"
#include "wallpaper/ShaderInputs.h"

namespace cocos2d {
namespace backend {
class ProgramState;
}
}

// A wrapped shader's inputs, looked up once in its linked program and written every frame from
// one FrameInputs: the names are resolved in bind(), so the frame path compares nothing by name
// and allocates nothing. Each value goes out in the type the program declares it with (an iFrame
// declared float gets a float, a u_frame declared int an int), clamped to its storage.
class InputBindings {
public:
    // Texture units: channel n on unit n, a pass's own previous frame on unit 4.
    static constexpr int kPreviousFrameUnit = 4;

    struct Sampler {
        int location = -1;
        int unit = 0;
        InputValue value = InputValue::Channel;
        int channel = -1;
    };

    // Inputs that the program lacks (undeclared, or removed by the compiler) are left out.
    void bind(cocos2d::backend::ProgramState* state, const std::vector<ShaderInput>& inputs);
    void write(cocos2d::backend::ProgramState* state, const FrameInputs& frame) const;

    // The samplers the program reads, with the unit each must be set to once after linking.
    const std::vector<Sampler>& samplers() const { return _samplers; }
    // How many non-sampler inputs are bound.
    std::size_t boundCount() const { return _bound.size(); }

private:
    struct Bound {
        cocos2d::backend::UniformLocation location;
        InputValue value = InputValue::Unwritten;
        bool integer = false;  // declared int, ivec or bool
    };
    std::vector<Bound> _bound;
    std::vector<Sampler> _samplers;
};

// The components of `value` for this frame, in double precision (16 at most). Returns how many.
int inputValue(InputValue value, const FrameInputs& frame, double out[16]);
