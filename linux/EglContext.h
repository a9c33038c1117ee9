#pragma once

#include <EGL/egl.h>

#include <vector>

struct wl_display;
struct wl_egl_window;

// One desktop OpenGL context on the Wayland display, shared by every output's surface: the
// wallpaper shaders are desktop GLSL (1.10 without a version line), so the context is
// EGL_OPENGL_API rather than GLES.
class EglContext {
public:
    EglContext() = default;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    ~EglContext();

    // False when EGL or desktop GL cannot be had on this display.
    bool init(wl_display* display);

    // A window surface for an output, left current; EGL_NO_SURFACE on failure.
    EGLSurface createSurface(wl_egl_window* window);
    // The context stays current through the destruction of the current surface: on another
    // output's surface, or on none where EGL allows it. GL objects are made and freed between
    // frames (a wallpaper switch, an output that leaves), and with no context those calls do
    // nothing at all: a program that never builds, buffers that are never freed.
    void destroySurface(EGLSurface surface);

    // Makes surface current. The first call also loads the engine's GL functions.
    bool makeCurrent(EGLSurface surface);
    bool swapBuffers(EGLSurface surface);

    EGLDisplay display() const { return _display; }

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLConfig _config = nullptr;
    EGLContext _context = EGL_NO_CONTEXT;
    std::vector<EGLSurface> _surfaces;
    bool _surfaceless = false;  // EGL_KHR_surfaceless_context: current without a surface
    bool _glLoaded = false;
};
