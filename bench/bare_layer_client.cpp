// bare_layer_client: the floor that nimbo-wallpaper is measured against on Wayland. One EGL
// context, one program linked once for every output, a layer-shell surface and a quad per
// output, and a frame drawn only when that surface's wl_surface.frame callback has come.
// Nothing else: no scene, no clock grid, no control socket.
//
//   bare_layer_client SHADER.fsh        desktop GL, a compatibility context as the wallpaper's
//   bare_layer_client_gles SHADER.fsh   the same on GLES 2 (built with BARE_GLES)
//
// The buffers are the wallpaper's: an 8-bit XRGB config without alpha, swap interval 0. The
// shader gets what the wallpaper feeds it, under the same names: iResolution and u_screenSize
// (pixels), center and iMouse (the centre in design points, height 320), iTime (seconds, modulo
// a `// @period` line), u_SinTime, u_CosTime, and u_MVPMatrix over a quad in design points.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#ifdef BARE_GLES
#include <GLES2/gl2.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
#include <wayland-client.h>
#include <wayland-egl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The generated header names a parameter "namespace", which C++ reserves.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace {

#ifdef BARE_GLES
constexpr EGLenum kApi = EGL_OPENGL_ES_API;
constexpr EGLint kRenderable = EGL_OPENGL_ES2_BIT;
const EGLint kContextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
// Desktop GLSL files give no default float precision, which GLSL ES fragments need.
const char kFragmentPrefix[] = "precision highp float;\n";
#else
constexpr EGLenum kApi = EGL_OPENGL_API;
constexpr EGLint kRenderable = EGL_OPENGL_BIT;
const EGLint* const kContextAttributes = nullptr;  // no version asked: a compatibility context
const char kFragmentPrefix[] = "";
#endif

// The engine's built-in vertex program.
const char kVertexSource[] = R"(
attribute vec4 a_position;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif
uniform mat4 u_MVPMatrix;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_position = a_position;
}
)";

constexpr float kDesignHeight = 320.0f;

enum Uniform { RESOLUTION, SCREEN_SIZE, CENTER, MOUSE, TIME, SIN_TIME, COS_TIME, MVP, UNIFORM_COUNT };
const char* const kUniformNames[UNIFORM_COUNT] = {"iResolution", "u_screenSize", "center",   "iMouse",
                                                  "iTime",       "u_SinTime",    "u_CosTime", "u_MVPMatrix"};

struct Output {
    wl_output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_egl_window* window = nullptr;
    EGLSurface egl = EGL_NO_SURFACE;
    GLuint quad = 0;
    int width = 0, height = 0;
    float centre[2] = {0, 0};
    float mvp[16] = {};
    bool frameDue = false;
    bool closed = false;
};

struct Client {
    std::string fragment;
    double period = 0.0;
    wl_compositor* compositor = nullptr;
    zwlr_layer_shell_v1* shell = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0;
    GLint uniforms[UNIFORM_COUNT] = {};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
} client;

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "bare_layer_client: %s\n", what);
    std::exit(1);
}

// As the wallpaper chooses: 8-bit colour and no alpha, so that the compositor gets XRGB8888.
EGLConfig chooseConfig()
{
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, kRenderable, EGL_RED_SIZE, 8,
                             EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 0, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(client.display, wanted, configs, 64, &count) || count == 0)
        return nullptr;
    for (EGLint i = 0; i < count; ++i) {
        EGLint alpha = -1, red = -1;
        eglGetConfigAttrib(client.display, configs[i], EGL_ALPHA_SIZE, &alpha);
        eglGetConfigAttrib(client.display, configs[i], EGL_RED_SIZE, &red);
        if (alpha == 0 && red == 8)
            return configs[i];
    }
    return configs[0];
}

GLuint compile(GLenum stage, const std::string& source)
{
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fputs(log, stderr);
        die("a shader did not compile");
    }
    return shader;
}

// Once, with the first surface current: the one program serves every output.
void buildProgram()
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentPrefix + client.fragment);
    client.program = glCreateProgram();
    glAttachShader(client.program, vertex);
    glAttachShader(client.program, fragment);
    glBindAttribLocation(client.program, 0, "a_position");
    glLinkProgram(client.program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(client.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        die("the program did not link");
    for (int i = 0; i < UNIFORM_COUNT; ++i)
        client.uniforms[i] = glGetUniformLocation(client.program, kUniformNames[i]);
}

void frameDone(void* data, wl_callback* callback, uint32_t)
{
    wl_callback_destroy(callback);
    static_cast<Output*>(data)->frameDue = true;
}
const wl_callback_listener frameListener = {frameDone};

void draw(Output& output)
{
    eglMakeCurrent(client.display, output.egl, output.egl, client.context);
    // Asked before the swap, so that it goes out with the swap's commit.
    wl_callback_add_listener(wl_surface_frame(output.surface), &frameListener, &output);
    output.frameDue = false;

    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - client.start;
    const float t = static_cast<float>(client.period > 0.0 ? std::fmod(since.count(), client.period) : since.count());
    const GLint* u = client.uniforms;
    glViewport(0, 0, output.width, output.height);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(client.program);
    glUniform2f(u[RESOLUTION], float(output.width), float(output.height));
    glUniform2f(u[SCREEN_SIZE], float(output.width), float(output.height));
    glUniform2fv(u[CENTER], 1, output.centre);
    glUniform2fv(u[MOUSE], 1, output.centre);
    glUniform1f(u[TIME], t);
    glUniform4f(u[SIN_TIME], t * 0.125f, t * 0.25f, t * 0.5f, std::sin(t));
    glUniform4f(u[COS_TIME], t * 0.125f, t * 0.25f, t * 0.5f, std::cos(t));
    glUniformMatrix4fv(u[MVP], 1, GL_FALSE, output.mvp);
    glBindBuffer(GL_ARRAY_BUFFER, output.quad);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(GLfloat), nullptr);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    eglSwapBuffers(client.display, output.egl);
}

// The quad and its transform in design points, as the shader node lays them out.
void fitQuad(Output& output)
{
    const float w = kDesignHeight * float(output.width) / float(output.height), h = kDesignHeight;
    output.centre[0] = w * 0.5f;
    output.centre[1] = h * 0.5f;
    const float quad[12] = {0, 0, w, 0, w, h, 0, 0, 0, h, w, h};
    if (!output.quad)
        glGenBuffers(1, &output.quad);
    glBindBuffer(GL_ARRAY_BUFFER, output.quad);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    const float mvp[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    std::memcpy(output.mvp, mvp, sizeof mvp);
}

void configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    Output& output = *static_cast<Output*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (width == 0 || height == 0 || (output.width == int(width) && output.height == int(height)))
        return;
    output.width = int(width);
    output.height = int(height);
    if (output.window) {
        wl_egl_window_resize(output.window, output.width, output.height, 0, 0);
    } else {
        output.window = wl_egl_window_create(output.surface, output.width, output.height);
        output.egl = eglCreatePlatformWindowSurface(client.display, client.config, output.window, nullptr);
        output.frameDue = true;
    }
    if (output.egl == EGL_NO_SURFACE || !eglMakeCurrent(client.display, output.egl, output.egl, client.context))
        die("no EGL surface for an output");
    // Pacing is by our own frame callbacks: a swap must never wait for one of Mesa's.
    eglSwapInterval(client.display, 0);
    if (!client.program)
        buildProgram();
    fitQuad(output);
}

void closed(void* data, zwlr_layer_surface_v1*)
{
    static_cast<Output*>(data)->closed = true;
}
const zwlr_layer_surface_v1_listener layerListener = {configure, closed};

void createSurface(Output& output)
{
    output.surface = wl_compositor_create_surface(client.compositor);
    output.layer = zwlr_layer_shell_v1_get_layer_surface(client.shell, output.surface, output.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wallpaper");
    zwlr_layer_surface_v1_add_listener(output.layer, &layerListener, &output);
    zwlr_layer_surface_v1_set_anchor(output.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    wl_region* nothing = wl_compositor_create_region(client.compositor);
    wl_surface_set_input_region(output.surface, nothing);
    wl_region_destroy(nothing);
    wl_surface_commit(output.surface);
}

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        client.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        client.shell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        client.outputs.push_back(std::make_unique<Output>());
        client.outputs.back()->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        if (client.context != EGL_NO_CONTEXT)
            createSurface(*client.outputs.back());
    }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemove};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        die("usage: bare_layer_client SHADER.fsh");
    std::ifstream file(argv[1]);
    std::stringstream text;
    text << file.rdbuf();
    client.fragment = text.str();
    if (!file || client.fragment.empty())
        die("cannot read the shader");
    const std::size_t period = client.fragment.find("// @period ");
    client.period = period == std::string::npos ? 0.0 : std::atof(client.fragment.c_str() + period + 11);

    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        die("no Wayland display");
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!client.compositor || !client.shell)
        die("no layer-shell on this compositor");

    client.display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
    if (client.display == EGL_NO_DISPLAY || !eglInitialize(client.display, nullptr, nullptr) || !eglBindAPI(kApi))
        die("no EGL");
    client.config = chooseConfig();
    if (client.config)
        client.context = eglCreateContext(client.display, client.config, EGL_NO_CONTEXT, kContextAttributes);
    if (client.context == EGL_NO_CONTEXT)
        die("no GL context");
    for (auto& output : client.outputs)
        createSurface(*output);

    for (;;) {
        for (auto& output : client.outputs)
            if (output->frameDue && !output->closed)
                draw(*output);
        // Flushes what the draws asked, then sleeps until the compositor sends something.
        if (wl_display_dispatch(display) < 0)
            die("lost the compositor");
    }
}
