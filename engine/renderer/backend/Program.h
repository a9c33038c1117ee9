#pragma once

#include <string>
#include <vector>

#include "base/Ref.h"
#include "renderer/backend/Types.h"

namespace cocos2d {
namespace backend {

// A linked GPU program built from a vertex and a fragment text.
class Program : public Ref {
public:
    // Absent names (undeclared, optimised away, or any name after a failed build) give the empty location.
    virtual UniformLocation getUniformLocation(const std::string& name) const = 0;
    // Active uniforms with their storage layout; empty when the program failed to build.
    virtual const std::vector<std::pair<std::string, UniformInfo>>& getActiveUniforms() const = 0;
    // Total bytes of uniform storage that a ProgramState needs.
    virtual uint32_t getUniformBufferSize() const = 0;

    const std::string& getVertexShader() const { return _vertexShader; }
    const std::string& getFragmentShader() const { return _fragmentShader; }

protected:
    Program(const std::string& vs, const std::string& fs) : _vertexShader(vs), _fragmentShader(fs) {}
    std::string _vertexShader;
    std::string _fragmentShader;
};

} // namespace backend
} // namespace cocos2d
