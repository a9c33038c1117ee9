/*
 * Draws one full-view quad with plain GLFW and GL calls, to give a baseline for frame costs.
 * open() comes first, since the other GL calls need its current context and loaded functions;
 * buildProgram() and createQuad() then prepare what drawQuad() uses each frame, between clear()
 * and swap(). close() releases the quad and the window, while programs are the caller's to delete
 * before that. Failures are reported on stderr and returned as false or 0.
 */
#include "BareGL.h"

#include <cstdio>

#include <GLFW/glfw3.h>

#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/GL.h"

namespace gl = cocos2d::gl;

namespace bench {

static void reportGlfwError(int code, const char* text)
{
    std::fprintf(stderr, "bench: GLFW error 0x%x: %s\n", code, text);
}

bool BareGL::open(int width, int height)
{
    // GLFW allows this before glfwInit, so that a failing init is reported too.
    glfwSetErrorCallback(reportGlfwError);
    if (!glfwInit()) {
        std::fprintf(stderr, "bench: glfwInit failed\n");
        return false;
    }
    // The view's hints: undecorated, fixed size, RGBA8 with depth 24 and stencil 8, no samples.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    _window = glfwCreateWindow(width, height, "Wallpaper", nullptr, nullptr);
    if (!_window) {
        std::fprintf(stderr, "bench: no window\n");
        glfwTerminate();
        return false;
    }
    glfwMakeContextCurrent(_window);
    // The function pointers are looked up for the current context, so this has to follow
    // glfwMakeContextCurrent and precede the first gl:: call.
    if (!gl::loadFunctions(glfwGetProcAddress)) {
        close();
        return false;
    }
    // Each swap waits for one vertical refresh, so the time spent in swap() can include idle
    // waiting.
    glfwSwapInterval(1);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_BLEND);
    gl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl::Viewport(0, 0, width, height);
    return true;
}

void BareGL::close()
{
    // The buffer goes while its context still exists. After a failed loadFunctions _quad is still
    // 0, so no GL function is called here.
    if (_quad != 0) {
        gl::DeleteBuffers(1, &_quad);
        _quad = 0;
    }
    if (_window) {
        glfwDestroyWindow(_window);
        _window = nullptr;
    }
    glfwTerminate();
}

static GLuint compile(GLenum stage, const std::string& source)
{
    const GLuint shader = gl::CreateShader(stage);
    const GLchar* text = source.c_str();
    // The length is passed along, so GL does not look for a terminating zero.
    const GLint length = static_cast<GLint>(source.size());
    gl::ShaderSource(shader, 1, &text, &length);
    gl::CompileShader(shader);
    GLint ok = GL_FALSE;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::fprintf(stderr, "bench: a %s shader did not compile\n", stage == GL_VERTEX_SHADER ? "vertex" : "fragment");
        gl::DeleteShader(shader);
        return 0;
    }
    return shader;
}

unsigned int BareGL::buildProgram(const std::string& fragmentSource)
{
    // Both stages are compiled before either is checked, so one run reports the errors of both.
    const GLuint vertex = compile(GL_VERTEX_SHADER, cocos2d::positionVert);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vertex && fragment) {
        program = gl::CreateProgram();
        gl::AttachShader(program, vertex);
        gl::AttachShader(program, fragment);
        gl::LinkProgram(program);
        GLint ok = GL_FALSE;
        gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            std::fprintf(stderr, "bench: a program did not link\n");
            gl::DeleteProgram(program);
            program = 0;
        }
    }
    // A linked program keeps its attached shaders alive: GL only marks them here and frees them
    // with the program. After a failure this frees whichever stage did compile.
    if (vertex)
        gl::DeleteShader(vertex);
    if (fragment)
        gl::DeleteShader(fragment);
    if (program) {
        static const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // glUniformMatrix4fv writes to the program in use, so it must be bound first. The location
        // is -1 when the linked program has no such active uniform.
        gl::UseProgram(program);
        const GLint mvp = gl::GetUniformLocation(program, "u_MVPMatrix");
        if (mvp >= 0)
            gl::UniformMatrix4fv(mvp, 1, GL_FALSE, identity);
    }
    return program;
}

void BareGL::deleteProgram(unsigned int program)
{
    if (program)
        gl::DeleteProgram(program);
}

void BareGL::createQuad()
{
    // Clip space; the same two triangles, in the same winding, as the shader node's quad.
    static const GLfloat quad[12] = {-1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1, 1};
    // Six vertices of two floats each, 48 bytes in all. The buffer is made anew on each call, so
    // call this once per open().
    gl::GenBuffers(1, &_quad);
    gl::BindBuffer(GL_ARRAY_BUFFER, _quad);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
}

void BareGL::drawQuad(unsigned int program)
{
    gl::UseProgram(program);
    gl::BindBuffer(GL_ARRAY_BUFFER, _quad);
    gl::EnableVertexAttribArray(0);
    // Position is read from attribute location 0, two floats every 8 bytes from the start of the
    // bound buffer. The program must have its position input there, as buildProgram() binds no
    // locations.
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(GLfloat), nullptr);
    gl::DrawArrays(GL_TRIANGLES, 0, 6);
    gl::DisableVertexAttribArray(0);
}

void BareGL::clear()
{
    gl::Clear(GL_COLOR_BUFFER_BIT);
}

void BareGL::swap()
{
    glfwSwapBuffers(_window);
}

std::string readFile(const std::string& path)
{
    std::string text;
    // Binary mode keeps the bytes as they are, without line-end translation on Windows.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

} // namespace bench
