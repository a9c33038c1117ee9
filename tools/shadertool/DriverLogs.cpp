/*
 * Compiles and links shader text just to collect the driver's logs. Compile both stages first,
 * pass them to linkLog, then release each one, since the shader objects stay with the caller
 * throughout. A stage that failed to compile still holds an object and needs releasing too.
 */
#include "shadertool/DriverLogs.h"

#include "shadertool/ToolGL.h"

namespace shadertool {

StageLog compileForLog(GLenum stage, const std::string& source)
{
    StageLog result;
    result.shader = cocos2d::gl::CreateShader(stage);
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    cocos2d::gl::ShaderSource(result.shader, 1, &text, &length);
    cocos2d::gl::CompileShader(result.shader);
    GLint status = GL_FALSE, logLength = 0;
    cocos2d::gl::GetShaderiv(result.shader, GL_COMPILE_STATUS, &status);
    cocos2d::gl::GetShaderiv(result.shader, GL_INFO_LOG_LENGTH, &logLength);
    result.compiled = status == GL_TRUE;
    // The reported length counts the closing NUL, so 1 means an empty log.
    if (logLength > 1) {
        std::string log(static_cast<std::size_t>(logLength), '\0');
        GLsizei written = 0;
        toolgl::GetShaderInfoLog(result.shader, logLength, &written, &log[0]);
        // The written count leaves out the NUL, so this cuts it off the string.
        log.resize(static_cast<std::size_t>(written > 0 ? written : 0));
        result.log = log;
    }
    return result;
}

std::string linkLog(const StageLog& vertex, const StageLog& fragment)
{
    const GLuint program = cocos2d::gl::CreateProgram();
    cocos2d::gl::AttachShader(program, vertex.shader);
    cocos2d::gl::AttachShader(program, fragment.shader);
    cocos2d::gl::LinkProgram(program);
    GLint logLength = 0;
    cocos2d::gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    std::string log;
    if (logLength > 1) {
        log.assign(static_cast<std::size_t>(logLength), '\0');
        GLsizei written = 0;
        toolgl::GetProgramInfoLog(program, logLength, &written, &log[0]);
        log.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    }
    // Deleting the program also detaches the two shaders; they themselves live on until
    // releaseStage.
    cocos2d::gl::DeleteProgram(program);
    return log;
}

void releaseStage(StageLog& stage)
{
    if (stage.shader != 0)
        cocos2d::gl::DeleteShader(stage.shader);
    // Zeroing the handle makes a second release harmless.
    stage.shader = 0;
}

} // namespace shadertool
