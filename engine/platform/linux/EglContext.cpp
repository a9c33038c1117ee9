#include "platform/linux/EglContext.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cstring>

#include "renderer/backend/GL.h"

namespace cocos2d {

namespace {

// With windows: an opaque 8-bit colour buffer without alpha, so the compositor gets XRGB buffers
// and never blends the wallpaper with what lies under it, whatever alpha a shader writes. The
// surfaceless platform has no windows; the tools draw into framebuffer objects of their own.
EGLConfig chooseConfig(EGLDisplay display, bool windows)
{
    const EGLint wanted[] = {
        EGL_SURFACE_TYPE, windows ? EGL_WINDOW_BIT : 0,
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
    eglReleaseThread();
}

bool EglContext::init(EGLenum platform, void* nativeDisplay, std::string& error)
{
    _display = eglGetPlatformDisplay(platform, nativeDisplay, nullptr);
    if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr)) {
        _display = EGL_NO_DISPLAY;
        error = "cannot open an EGL display";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no desktop OpenGL here";
        return false;
    }
    _config = chooseConfig(_display, platform != EGL_PLATFORM_SURFACELESS_MESA);
    if (!_config) {
        error = "EGL has no 8-bit OpenGL configuration here";
        return false;
    }
    _context = eglCreateContext(_display, _config, EGL_NO_CONTEXT, nullptr);
    if (_context == EGL_NO_CONTEXT) {
        error = "cannot create a desktop OpenGL context through EGL";
        return false;
    }
    _surfaces.reserve(8);
    _surfaceless = hasExtension(_display, "EGL_KHR_surfaceless_context");
    if (platform == EGL_PLATFORM_SURFACELESS_MESA && !_surfaceless) {
        error = "EGL cannot make a context current without a surface";
        return false;
    }
    if (_surfaceless && !makeCurrent(EGL_NO_SURFACE)) {
        error = "the OpenGL context lacks functions the wallpaper needs";
        return false;
    }
    return true;
}

EGLint EglContext::nativeVisualId() const
{
    EGLint visual = 0;
    if (_config)
        eglGetConfigAttrib(_display, _config, EGL_NATIVE_VISUAL_ID, &visual);
    return visual;
}

EGLSurface EglContext::createWindowSurface(void* nativeWindow)
{
    EGLSurface surface = eglCreatePlatformWindowSurface(_display, _config, nativeWindow, nullptr);
    if (surface == EGL_NO_SURFACE)
        return surface;
    _surfaces.push_back(surface);
    // Swap interval 0: eglSwapBuffers must never wait for a frame callback of its own, or a
    // hidden output would block the loop that serves the others; pacing comes from the backend.
    // The interval belongs to the surface that is current, so bind it for the call and go back.
    const EGLSurface previous = eglGetCurrentSurface(EGL_DRAW);
    if (!makeCurrent(surface)) {
        destroySurface(surface);
        return EGL_NO_SURFACE;
    }
    eglSwapInterval(_display, 0);
    if (previous != EGL_NO_SURFACE || _surfaceless)
        makeCurrent(previous);
    return surface;
}

void EglContext::destroySurface(EGLSurface surface)
{
    if (surface == EGL_NO_SURFACE)
        return;
    _surfaces.erase(std::remove(_surfaces.begin(), _surfaces.end(), surface), _surfaces.end());
    if (eglGetCurrentSurface(EGL_DRAW) == surface)
        keepCurrent(surface);
    eglDestroySurface(_display, surface);
}

void EglContext::keepCurrent(EGLSurface leaving)
{
    for (EGLSurface other : _surfaces) {
        if (other != leaving && eglMakeCurrent(_display, other, other, _context))
            return;
    }
    if (!_surfaceless || !eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context))
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglContext::makeCurrent(EGLSurface surface)
{
    // A refusal leaves the context bound where it was.
    if (!eglMakeCurrent(_display, surface, surface, _context))
        return false;
    // Mesa's EGL returns core entry points too (EGL_KHR_get_all_proc_addresses), 1.1 included.
    if (!_glLoaded)
        _glLoaded = gl::loadFunctions(eglGetProcAddress);
    return _glLoaded;
}

bool EglContext::swapBuffers(EGLSurface surface)
{
    return eglSwapBuffers(_display, surface);
}

} // namespace cocos2d
