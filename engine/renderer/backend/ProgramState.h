#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "renderer/backend/Types.h"
#include "renderer/backend/VertexLayout.h"

namespace cocos2d {
namespace backend {

class Program;

// A program plus the values of its uniforms and the layout of its vertex input.
class ProgramState : public Ref {
public:
    explicit ProgramState(Program* program);  // retains program
    ~ProgramState() override;

    Program* getProgram() const { return _program; }

    UniformLocation getUniformLocation(const std::string& name) const;

    // Copies size bytes to the uniform's storage. Dropped for an absent location; clamped to the
    // uniform's declared storage so that a shader declaring a smaller type than the caller writes
    // is never overrun.
    void setUniform(const UniformLocation& location, const void* data, std::size_t size);

    VertexLayout* getVertexLayout() { return &_vertexLayout; }

    const std::vector<unsigned char>& getUniformBuffer() const { return _uniformBuffer; }

    // Sends every active uniform that has storage to the bound GL program.
    void applyUniforms() const;

private:
    Program* _program = nullptr;
    std::vector<unsigned char> _uniformBuffer;
    VertexLayout _vertexLayout;
};

} // namespace backend
} // namespace cocos2d
