#pragma once

#include <cstdint>

#include "renderer/backend/Program.h"

namespace cocos2d {
namespace backend {

// The OpenGL program. Construction compiles both texts exactly as given and links them; any failure
// leaves getHandle() at 0, which is still a usable (if empty) program.
class ProgramGL final : public Program {
public:
    ProgramGL(const std::string& vertexShader, const std::string& fragmentShader);
    ~ProgramGL() override;

    UniformLocation getUniformLocation(const std::string& name) const override;
    const std::vector<std::pair<std::string, UniformInfo>>& getActiveUniforms() const override;
    uint32_t getUniformBufferSize() const override { return _uniformBufferSize; }

    unsigned int getHandle() const { return _program; }

    // Live ProgramGL objects with a GL program behind them, for leak checks.
    static int liveProgramCount();
    // Links that failed in the process so far: each wrote the engine's one line, without a line
    // feed, so a program that writes lines of its own after it knows to end that line first.
    static int linkFailureCount();

private:
    void compileProgram();
    void collectActiveUniforms();

    unsigned int _program = 0;
    uint32_t _generation;  // the context it was built in
    std::vector<std::pair<std::string, UniformInfo>> _activeUniforms;
    uint32_t _uniformBufferSize = 0;
};

} // namespace backend
} // namespace cocos2d
