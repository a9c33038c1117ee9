#include "renderer/backend/ProgramGL.h"

#include <cstdio>

#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"

namespace cocos2d {
namespace backend {

namespace {

int liveGLPrograms = 0;
int linkFailures = 0;

// Bytes of storage for one element of a GLSL 1.10 uniform type; 0 for samplers and for any type
// the uniform upload does not know, so such a uniform is never written or sent.
uint32_t elementSize(GLenum type)
{
    switch (type) {
    case GL_FLOAT:
    case GL_INT:
    case GL_BOOL:
        return 4;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
        return 8;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
        return 12;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
    case GL_FLOAT_MAT2:
        return 16;
    case GL_FLOAT_MAT3:
        return 36;
    case GL_FLOAT_MAT4:
        return 64;
    default:
        return 0;
    }
}

bool isSamplerType(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_1D_SHADOW:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_RECT:
    case GL_SAMPLER_2D_RECT_SHADOW:
        return true;
    default:
        return false;
    }
}

// Returns the shader, or 0 when it did not compile. The log is deliberately not read: a wallpaper
// that does not compile simply shows nothing.
GLuint compileStage(GLenum stage, const std::string& source)
{
    GLuint shader = gl::CreateShader(stage);
    if (shader == 0)
        return 0;
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    gl::ShaderSource(shader, 1, &text, &length);
    gl::CompileShader(shader);
    GLint status = GL_FALSE;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        gl::DeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

ProgramGL::ProgramGL(const std::string& vertexShader, const std::string& fragmentShader)
    : Program(vertexShader, fragmentShader), _generation(Device::getInstance()->contextGeneration())
{
    if (!gl::isLoaded())
        return;
    compileProgram();
    if (_program != 0) {
        ++liveGLPrograms;
        collectActiveUniforms();
    }
}

ProgramGL::~ProgramGL()
{
    Device* device = Device::getInstance();
    device->forget(this);
    if (_program != 0) {
        // A lost context took the program with it; the same name may be another's now.
        if (_generation == device->contextGeneration())
            gl::DeleteProgram(_program);
        --liveGLPrograms;
    }
}

int ProgramGL::liveProgramCount()
{
    return liveGLPrograms;
}

int ProgramGL::linkFailureCount()
{
    return linkFailures;
}

void ProgramGL::compileProgram()
{
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, _vertexShader);
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, _fragmentShader);
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0)
            gl::DeleteShader(vertex);
        if (fragment != 0)
            gl::DeleteShader(fragment);
        return;
    }

    _program = gl::CreateProgram();
    if (_program != 0) {
        gl::AttachShader(_program, vertex);
        gl::AttachShader(_program, fragment);
        gl::LinkProgram(_program);
    }
    // Flagged for deletion only: they go with the program object.
    gl::DeleteShader(vertex);
    gl::DeleteShader(fragment);
    if (_program == 0)
        return;

    GLint status = GL_FALSE;
    gl::GetProgramiv(_program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        // The one line the engine ever writes; without a line feed, as callers parsing stdout expect.
        std::fputs("cocos2d: ERROR: cocos2d::backend::ProgramGL::compileProgram: failed to link program ", stdout);
        std::fflush(stdout);
        ++linkFailures;
        gl::DeleteProgram(_program);
        _program = 0;
    }
}

void ProgramGL::collectActiveUniforms()
{
    GLint count = 0;
    GLint maxLength = 0;
    gl::GetProgramiv(_program, GL_ACTIVE_UNIFORMS, &count);
    gl::GetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (count <= 0)
        return;

    std::string name(static_cast<std::size_t>(maxLength > 0 ? maxLength : 1), '\0');
    _activeUniforms.reserve(static_cast<std::size_t>(count));
    uint32_t offset = 0;
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        gl::GetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length,
                             &arraySize, &type, &name[0]);
        std::string uniformName(name.data(), static_cast<std::size_t>(length > 0 ? length : 0));
        // Arrays are reported as "name[0]"; callers look them up by the declared name.
        if (uniformName.size() > 3 && uniformName.compare(uniformName.size() - 3, 3, "[0]") == 0)
            uniformName.resize(uniformName.size() - 3);

        // Built-in state such as gl_ModelViewMatrix is active but has no location to set.
        const GLint location = gl::GetUniformLocation(_program, uniformName.c_str());
        if (location < 0)
            continue;

        UniformInfo info;
        info.location = location;
        info.glType = type;
        info.count = arraySize > 0 ? arraySize : 1;
        info.isSampler = isSamplerType(type);
        info.size = info.isSampler ? 0 : elementSize(type) * static_cast<uint32_t>(info.count);
        if (info.size > 0) {
            info.offset = static_cast<int32_t>(offset);
            offset += info.size;
        } else {
            info.offset = -1;
        }
        _activeUniforms.emplace_back(std::move(uniformName), info);
    }
    _uniformBufferSize = offset;
}

UniformLocation ProgramGL::getUniformLocation(const std::string& name) const
{
    for (const auto& uniform : _activeUniforms) {
        if (uniform.first == name) {
            UniformLocation location;
            location.location = uniform.second.location;
            location.offset = uniform.second.offset;
            return location;
        }
    }
    return UniformLocation();
}

const std::vector<std::pair<std::string, UniformInfo>>& ProgramGL::getActiveUniforms() const
{
    return _activeUniforms;
}

} // namespace backend
} // namespace cocos2d
