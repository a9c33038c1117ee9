// Mesa's surfaceless EGL platform gives desktop OpenGL with no X server: the tools then run on a
// build machine or over ssh without DISPLAY.

#include "platform/linux/EglContext.h"

#include <EGL/eglext.h>

#include "shadertool/OffscreenView.h"

namespace shadertool {

namespace {

class SurfacelessContext final : public OffscreenContext {
public:
    bool init(std::string& error) { return _egl.init(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, error); }
    // eglGetProcAddress returns core functions too (EGL_KHR_get_all_proc_addresses).
    cocos2d::gl::ProcResolver resolver() const override { return eglGetProcAddress; }
    const char* name() const override { return "surfaceless EGL context"; }

private:
    cocos2d::EglContext _egl;
};

} // namespace

std::unique_ptr<OffscreenContext> createEglContext(std::string& error)
{
    auto context = std::make_unique<SurfacelessContext>();
    if (!context->init(error)) {
        error = "Mesa's surfaceless EGL platform: " + error;
        return nullptr;
    }
    return context;
}

} // namespace shadertool
