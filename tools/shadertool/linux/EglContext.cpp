// Mesa's surfaceless EGL platform gives desktop OpenGL with no X server: the tools then run on a
// build machine or over ssh without DISPLAY.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "shadertool/OffscreenView.h"

namespace shadertool {

namespace {

class EglContext final : public OffscreenContext {
public:
    EglContext(EGLDisplay display, EGLContext context) : _display(display), _context(context) {}
    // The display stays initialised until the process ends: eglTerminate unloads the driver, whose
    // one-time allocations would then look leaked.
    ~EglContext() override
    {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
    }
    // eglGetProcAddress returns core functions too (EGL_KHR_get_all_proc_addresses).
    cocos2d::gl::ProcResolver resolver() const override { return eglGetProcAddress; }
    const char* name() const override { return "surfaceless EGL context"; }

private:
    EGLDisplay _display;
    EGLContext _context;
};

} // namespace

std::unique_ptr<OffscreenContext> createEglContext(std::string& error)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = "cannot open Mesa's surfaceless EGL display";
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        error = "EGL offers no desktop OpenGL";
        return nullptr;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        eglTerminate(display);
        error = "EGL has no 8-bit RGBA OpenGL configuration";
        return nullptr;
    }
    // No version or profile asked for: a compatibility context, as the wallpaper's view gets.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        error = "cannot create an EGL OpenGL context";
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        eglTerminate(display);
        error = "cannot make the EGL context current without a surface";
        return nullptr;
    }
    return std::unique_ptr<OffscreenContext>(new EglContext(display, context));
}

} // namespace shadertool
