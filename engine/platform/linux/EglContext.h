#pragma once

#include <EGL/egl.h>

#include <string>

namespace cocos2d {

// One desktop OpenGL context on an EGL display, and the window surfaces drawn through it: the
// Wayland and X11 backends give every monitor a surface on the one context (so every monitor
// shares its programs and buffers), and the shader tool draws with none. The wallpaper shaders are
// desktop GLSL (1.10 without a version line), so the context is EGL_OPENGL_API with no version or
// profile asked: a compatibility context, which draws without a vertex array object as the engine
// does.
//
// The context is never left unbound: destroying the current surface, or a makeCurrent that EGL
// refuses, leaves it current without a surface (EGL_KHR_surfaceless_context), so GL work done
// between frames (a wallpaper built or freed while an output goes) always has its context.
class EglContext {
public:
    EglContext() = default;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    // The display stays initialised until the process ends: eglTerminate unloads Mesa's driver,
    // whose one-time allocations LeakSanitizer would then report as ours.
    ~EglContext();

    // platform and nativeDisplay as eglGetPlatformDisplay takes them: EGL_PLATFORM_WAYLAND_KHR
    // with a wl_display*, EGL_PLATFORM_X11_KHR with a Display*, EGL_PLATFORM_SURFACELESS_MESA
    // with EGL_DEFAULT_DISPLAY. Leaves the context current without a surface and the engine's GL
    // functions loaded. False with a one-line reason in error.
    bool init(EGLenum platform, void* nativeDisplay, std::string& error);

    // The visual an X11 window must have for a surface of this context (EGL_NATIVE_VISUAL_ID).
    EGLint nativeVisualId() const;

    // A window surface for nativeWindow as eglCreatePlatformWindowSurface takes it (a
    // wl_egl_window*, or the address of an X11 Window): an opaque 8-bit colour buffer without
    // alpha, so a compositor never blends the wallpaper with what lies beneath, and swap interval
    // 0, so a swap never waits on a monitor nobody shows. EGL_NO_SURFACE on failure.
    EGLSurface createWindowSurface(void* nativeWindow);
    void destroySurface(EGLSurface surface);

    // Binds the context to surface (EGL_NO_SURFACE: to none). False when EGL refuses; the context
    // is then current without a surface.
    bool makeCurrent(EGLSurface surface);
    bool swapBuffers(EGLSurface surface);

    EGLDisplay display() const { return _display; }

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLConfig _config = nullptr;
    EGLContext _context = EGL_NO_CONTEXT;
};

} // namespace cocos2d
