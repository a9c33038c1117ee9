/*
 * Keeps a CPU-side copy of a program's uniform values and uploads it on demand. setUniform() only
 * writes bytes into the buffer; GL sees them when applyUniforms() runs, which needs this same
 * program in use because glUniform calls act on the current one. Both walk the program's active
 * uniform table, which supplies the offsets, sizes and types.
 */
#include "renderer/backend/ProgramState.h"

#include <algorithm>
#include <cstring>

#include "renderer/backend/GL.h"
#include "renderer/backend/Program.h"

namespace cocos2d {
namespace backend {

ProgramState::ProgramState(Program* program) : _program(program)
{
    if (_program) {
        _program->retain();
        // Sized once, here, and zero-filled: a uniform that is never set is still uploaded, as 0.
        // A program that failed to build gives an empty buffer.
        _uniformBuffer.assign(_program->getUniformBufferSize(), 0);
    }
}

ProgramState::~ProgramState()
{
    safeRelease(_program);
}

UniformLocation ProgramState::getUniformLocation(const std::string& name) const
{
    return _program ? _program->getUniformLocation(name) : UniformLocation();
}

void ProgramState::setUniform(const UniformLocation& location, const void* data, std::size_t size)
{
    if (!location.isValid() || !data || !_program)
        return;
    // The storage comes from the program's own table, not from the caller's offset: a shader may
    // declare a uniform smaller than the bytes written (iMouse as a float), and a location kept
    // from another program must not reach past this buffer.
    for (const auto& uniform : _program->getActiveUniforms()) {
        const UniformInfo& info = uniform.second;
        if (info.location != location.location)
            continue;
        // Samplers and unknown types have size 0 and offset -1, so writes to them are ignored.
        if (info.size == 0 || info.offset < 0)
            return;
        const std::size_t offset = static_cast<std::size_t>(info.offset);
        if (offset >= _uniformBuffer.size())
            return;
        // Writing 16 bytes to a float uniform gives min(16, 4, bytes left) = 4. A write shorter
        // than the uniform leaves its remaining bytes as they were.
        const std::size_t bytes = std::min({size, static_cast<std::size_t>(info.size), _uniformBuffer.size() - offset});
        std::memcpy(_uniformBuffer.data() + offset, data, bytes);
        return;
    }
}

void ProgramState::applyUniforms() const
{
    if (!_program || !gl::isLoaded())
        return;
    for (const auto& uniform : _program->getActiveUniforms()) {
        const UniformInfo& info = uniform.second;
        // The sign test must precede the cast: -1 as size_t plus 4 wraps to 3 and could pass the
        // bounds test.
        if (info.size == 0 || info.offset < 0 ||
            static_cast<std::size_t>(info.offset) + info.size > _uniformBuffer.size())
            continue;
        const unsigned char* bytes = _uniformBuffer.data() + info.offset;
        // The bytes are reinterpreted, not converted, so callers must have written the type the
        // shader declares.
        const auto* f = reinterpret_cast<const GLfloat*>(bytes);
        const auto* i = reinterpret_cast<const GLint*>(bytes);
        const GLint loc = info.location;
        const GLsizei n = info.count;
        switch (info.glType) {
        case GL_FLOAT: gl::Uniform1fv(loc, n, f); break;
        case GL_FLOAT_VEC2: gl::Uniform2fv(loc, n, f); break;
        case GL_FLOAT_VEC3: gl::Uniform3fv(loc, n, f); break;
        case GL_FLOAT_VEC4: gl::Uniform4fv(loc, n, f); break;
        case GL_INT:
        // Bools are stored and sent as 4-byte ints.
        case GL_BOOL: gl::Uniform1iv(loc, n, i); break;
        case GL_INT_VEC2:
        case GL_BOOL_VEC2: gl::Uniform2iv(loc, n, i); break;
        case GL_INT_VEC3:
        case GL_BOOL_VEC3: gl::Uniform3iv(loc, n, i); break;
        case GL_INT_VEC4:
        case GL_BOOL_VEC4: gl::Uniform4iv(loc, n, i); break;
        // GL_FALSE means no transpose: matrices are stored column by column.
        case GL_FLOAT_MAT2: gl::UniformMatrix2fv(loc, n, GL_FALSE, f); break;
        case GL_FLOAT_MAT3: gl::UniformMatrix3fv(loc, n, GL_FALSE, f); break;
        case GL_FLOAT_MAT4: gl::UniformMatrix4fv(loc, n, GL_FALSE, f); break;
        default: break;
        }
    }
}

} // namespace backend
} // namespace cocos2d
