#pragma once

#include <EGL/egl.h>

#include <string>
#include <vector>

namespace cocos2d {

// One desktop OpenGL context on an EGL display, and the window surfaces drawn through it: the
// Wayland and X11 backends give every monitor a surface on the one context (so every monitor
// shares its programs and buffers), and the shader tool draws with none. The wallpaper shaders are
// desktop GLSL (1.10 without a version line), so the context is EGL_OPENGL_API with no version or
// profile asked: a compatibility context, which draws without a vertex array object as the engine
// does.
//
// The context stays current through the destruction of the current surface: on another
// surface, or on none where EGL allows it
// (EGL_KHR_surfaceless_context). GL objects are made and freed between frames (a wallpaper switch,
// an output that leaves), and with no context those calls do nothing at all: a program that
// never builds, buffers that are never freed.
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
    // with EGL_DEFAULT_DISPLAY. Where EGL allows it, leaves the context current without a surface
    // and the engine's GL functions loaded; elsewhere they load when the first surface is made
    // current. False with a one-line reason in error.
    bool init(EGLenum platform, void* nativeDisplay, std::string& error);

    // The visual an X11 window must have for a surface of this context (EGL_NATIVE_VISUAL_ID).
    EGLint nativeVisualId() const;

    // A window surface for nativeWindow as eglCreatePlatformWindowSurface takes it (a
    // wl_egl_window*, or the address of an X11 Window): an opaque 8-bit colour buffer without
    // alpha, so a compositor never blends the wallpaper with what lies beneath, and swap interval
    // 0, so a swap never waits on a monitor nobody shows. EGL_NO_SURFACE on failure.
    EGLSurface createWindowSurface(void* nativeWindow);
    void destroySurface(EGLSurface surface);

    // Binds the context to surface (EGL_NO_SURFACE: to none, where EGL allows it). False when
    // EGL refuses (the context then stays bound where it was), or when the engine's GL functions
    // cannot be loaded.
    bool makeCurrent(EGLSurface surface);
    bool swapBuffers(EGLSurface surface);

    EGLDisplay display() const { return _display; }

private:
    // Somewhere to stay current: another surface, else none where EGL allows it.
    void keepCurrent(EGLSurface leaving);

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLConfig _config = nullptr;
    EGLContext _context = EGL_NO_CONTEXT;
    std::vector<EGLSurface> _surfaces;
    bool _surfaceless = false;  // EGL_KHR_surfaceless_context: current without a surface
    bool _glLoaded = false;
};

} // namespace cocos2d
