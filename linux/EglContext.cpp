#include "EglContext.h"

#include <EGL/eglext.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstring>

#include "renderer/backend/GL.h"

namespace {

cocos2d::gl::ProcAddress resolveGL(const char* name)
{
    // Mesa's EGL returns core entry points too (EGL_KHR_get_all_proc_addresses), 1.1 included.
    return reinterpret_cast<cocos2d::gl::ProcAddress>(eglGetProcAddress(name));
}

// An opaque 8-bit colour buffer without alpha: the compositor then gets XRGB buffers and never
// blends the wallpaper with what lies under it, whatever alpha a shader writes.
EGLConfig chooseConfig(EGLDisplay display)
{
    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
        EGL_ALPHA_SIZE, 0,
        EGL_NONE,
    };
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 64, &count) || count == 0)
        return nullptr;
    for (EGLint i = 0; i < count; ++i) {
        EGLint alpha = -1, red = -1;
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        if (alpha == 0 && red == 8)
            return configs[i];
    }
    return configs[0];
}

bool hasExtension(EGLDisplay display, const char* name)
{
    const char* list = eglQueryString(display, EGL_EXTENSIONS);
    const std::size_t length = std::strlen(name);
    for (const char* at = list ? std::strstr(list, name) : nullptr; at; at = std::strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0'))
            return true;
    }
    return false;
}

} // namespace

EglContext::~EglContext()
{
    if (_display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (_context != EGL_NO_CONTEXT)
        eglDestroyContext(_display, _context);
    // No eglTerminate: the display lives as long as the process, and terminating it unloads
    // Mesa's driver, which turns what the driver still holds into leaks that LeakSanitizer reports.
    eglReleaseThread();
}

bool EglContext::init(wl_display* display)
{
    _display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
    if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr))
        return false;
    if (!eglBindAPI(EGL_OPENGL_API))
        return false;
    _config = chooseConfig(_display);
    if (!_config)
        return false;
    _surfaceless = hasExtension(_display, "EGL_KHR_surfaceless_context");
    _surfaces.reserve(8);
    // No version or profile asked: a compatibility context, which draws without a vertex array
    // object as the engine does.
    _context = eglCreateContext(_display, _config, EGL_NO_CONTEXT, nullptr);
    return _context != EGL_NO_CONTEXT;
}

EGLSurface EglContext::createSurface(wl_egl_window* window)
{
    EGLSurface surface = eglCreatePlatformWindowSurface(_display, _config, window, nullptr);
    if (surface == EGL_NO_SURFACE)
        return surface;
    _surfaces.push_back(surface);
    // Swap interval 0: eglSwapBuffers must never wait for a frame callback of its own, or a
    // hidden output would block the loop that serves the others; pacing comes from our own
    // wl_surface.frame callbacks. The interval belongs to the surface that is current.
    if (!makeCurrent(surface)) {
        destroySurface(surface);
        return EGL_NO_SURFACE;
    }
    eglSwapInterval(_display, 0);
    return surface;
}

void EglContext::destroySurface(EGLSurface surface)
{
    if (surface == EGL_NO_SURFACE)
        return;
    _surfaces.erase(std::remove(_surfaces.begin(), _surfaces.end(), surface), _surfaces.end());
    if (eglGetCurrentSurface(EGL_DRAW) == surface) {
        const bool moved = !_surfaces.empty() ? makeCurrent(_surfaces.front())
                                              : _surfaceless && makeCurrent(EGL_NO_SURFACE);
        if (!moved)
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroySurface(_display, surface);
}

bool EglContext::makeCurrent(EGLSurface surface)
{
    if (!eglMakeCurrent(_display, surface, surface, _context))
        return false;
    if (!_glLoaded)
        _glLoaded = cocos2d::gl::loadFunctions(resolveGL);
    return _glLoaded;
}

bool EglContext::swapBuffers(EGLSurface surface)
{
    return eglSwapBuffers(_display, surface);
}
