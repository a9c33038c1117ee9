/*
 * Compiles a vertex and a fragment text into temporary GL objects purely to collect what the
 * driver says, then deletes them. diagnosePassBuild() skips that when the wrapper refused the
 * text; otherwise it hands the logs, with the map back to the file's lines, to diagnoseBuild().
 */
#include "wallpaper/ShaderBuildLogs.h"

namespace {

namespace gl = cocos2d::gl;

template <typename Get>
std::string readLog(GLuint object, GLint length, Get get)
{
    // GL's length counts the terminating null, so 1 is an empty log; get is null when the log
    // function was not loaded.
    if (length <= 1 || !get)
        return std::string();
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    get(object, length, &written, &log[0]);
    // The written count leaves out the terminator: a length of 5 ends as a string of 4 characters.
    log.resize(static_cast<std::size_t>(written > 0 ? written : 0));
    return log;
}

GLuint compileForLog(GLenum stage, const std::string& source, bool& compiled, std::string& log)
{
    const GLuint shader = gl::CreateShader(stage);
    const GLchar* text = source.c_str();
    const GLint size = static_cast<GLint>(source.size());
    gl::ShaderSource(shader, 1, &text, &size);
    gl::CompileShader(shader);
    GLint status = GL_FALSE, length = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    compiled = status == GL_TRUE;
    log = readLog(shader, length, gl::GetShaderInfoLog);
    return shader;
}

} // namespace

BuildLogs readBuildLogs(const std::string& vertex, const std::string& fragment)
{
    BuildLogs logs;
    if (!gl::isLoaded())
        return logs;
    const GLuint vertexShader = compileForLog(GL_VERTEX_SHADER, vertex, logs.vertexCompiled, logs.vertex);
    const GLuint fragmentShader = compileForLog(GL_FRAGMENT_SHADER, fragment, logs.fragmentCompiled, logs.fragment);
    // Linking needs both stages; if either failed, logs.link stays as it was and the compile logs
    // carry the reason.
    if (logs.vertexCompiled && logs.fragmentCompiled) {
        const GLuint program = gl::CreateProgram();
        gl::AttachShader(program, vertexShader);
        gl::AttachShader(program, fragmentShader);
        gl::LinkProgram(program);
        GLint length = 0;
        gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        logs.link = readLog(program, length, gl::GetProgramInfoLog);
        gl::DeleteProgram(program);
    }
    gl::DeleteShader(vertexShader);
    gl::DeleteShader(fragmentShader);
    return logs;
}

std::vector<Diagnostic> diagnosePassBuild(const std::string& file, const std::string& text, const WrappedShader& wrapped,
                                          const std::string& commonFile, bool built)
{
    if (!wrapped.refusal.empty()) {
        Diagnostic d;
        d.file = file;
        d.message = wrapped.refusal;
        return {d};
    }
    BuildOrigin origin;
    origin.dialect = wrapped.dialect;
    // Only a pointer is kept, which holds because wrapped outlives the call below.
    origin.map = &wrapped.map;
    origin.commonFile = commonFile;
    return diagnoseBuild(file, text, readBuildLogs(wrapped.vertex, wrapped.fragment), built, origin);
}
