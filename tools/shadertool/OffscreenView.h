#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/GLView.h"
#include "renderer/backend/GL.h"

namespace shadertool {

// A GL context that no one sees: made current on creation, gone with the object.
class OffscreenContext {
public:
    virtual ~OffscreenContext() = default;
    virtual cocos2d::gl::ProcResolver resolver() const = 0;
    virtual const char* name() const = 0;
};

// A hidden GLFW window's context: what the wallpaper itself gets, minus the window on screen.
std::unique_ptr<OffscreenContext> createGlfwContext(std::string& error);
#ifdef SHADERTOOL_HAVE_EGL
// Mesa's surfaceless EGL platform: a desktop GL compatibility context with no display at all.
std::unique_ptr<OffscreenContext> createEglContext(std::string& error);
#endif

// The view the tools draw into instead of a window: a frame of exactly width x height pixels in a
// framebuffer object, so that any size can be drawn whatever the screen's size, and no present.
// Which context backs it: NIMBO_SHADER_GL=egl or glfw; otherwise on Linux EGL when DISPLAY is
// unset and a hidden GLFW window when it is set, on Windows always a hidden GLFW window.
class OffscreenView final : public cocos2d::GLView {
public:
    static constexpr int kMaxSide = 16384;

    // An autoreleased view with a current context and the engine's GL functions loaded, or null
    // with error set.
    static OffscreenView* create(int width, int height, std::string& error);
    // Another frame in base's context, so that one program draws into both: a monitor of a
    // desktop of several. base must outlive it.
    static OffscreenView* createSharing(int width, int height, OffscreenView* base, std::string& error);
    ~OffscreenView() override;

    void end() override {}
    bool isOpenGLReady() override { return _framebuffer != 0; }
    void swapBuffers() override {}
    // Drawing goes to this view's framebuffer from now on.
    void makeCurrent() override;

    // The frame as drawn so far: RGBA bytes, bottom row first.
    std::vector<unsigned char> readPixels() const;
    int width() const { return _width; }
    int height() const { return _height; }
    const char* backendName() const
    {
        return _context ? _context->name() : _base ? _base->backendName() : "none";
    }

private:
    OffscreenView() = default;
    bool init(int width, int height, std::string& error);
    bool makeFramebuffer(int width, int height, std::string& error);

    const OffscreenView* _base = nullptr;
    std::unique_ptr<OffscreenContext> _context;
    unsigned int _framebuffer = 0;
    unsigned int _colour = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace shadertool
