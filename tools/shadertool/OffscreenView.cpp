/*
 * Gives the tools an OpenGL context without a visible window and a framebuffer of a chosen size to
 * draw into and read back. A view made by create goes through init, which makes a context, loads
 * the GL functions through its resolver and only then makes the framebuffer. A view made by
 * createSharing has no context of its own and starts at the framebuffer, so its base must be ready
 * first. Views in one context share a single framebuffer binding, and makeCurrent picks which of
 * them the next frame lands in.
 */
#include "shadertool/OffscreenView.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <GLFW/glfw3.h>

#include "renderer/backend/GL.h"

namespace shadertool {

namespace {

// Framebuffer objects come with the loader's textures, renderbuffers with its tools' list.
bool haveOffscreenFunctions()
{
    return cocos2d::gl::texturesLoaded() && cocos2d::gl::hasToolFunctions();
}

class GlfwContext final : public OffscreenContext {
public:
    // Takes over the window: the destructor destroys it, and the context goes with it.
    explicit GlfwContext(GLFWwindow* window) : _window(window) {}
    // GLFW itself stays up until the process ends: glfwTerminate unloads the driver, whose
    // one-time allocations would then look leaked.
    ~GlfwContext() override { glfwDestroyWindow(_window); }
    // glfwGetProcAddress answers for the current context, so the window must have been made
    // current before the result is used.
    cocos2d::gl::ProcResolver resolver() const override { return glfwGetProcAddress; }
    const char* name() const override { return "hidden GLFW window"; }

private:
    GLFWwindow* _window;
};

#ifdef SHADERTOOL_HAVE_EGL
enum class Backend { Glfw, Egl };

// The forced choice beats DISPLAY, and a value other than egl or glfw counts as no choice. With
// NIMBO_SHADER_GL=egl and DISPLAY=:0 the result is Egl; with neither set it is Egl too.
Backend chosenBackend()
{
    const char* forced = std::getenv("NIMBO_SHADER_GL");
    if (forced && std::strcmp(forced, "egl") == 0)
        return Backend::Egl;
    if (forced && std::strcmp(forced, "glfw") == 0)
        return Backend::Glfw;
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as unset.
    if (!display || !*display)
        return Backend::Egl;
    return Backend::Glfw;
}
#endif

} // namespace

std::unique_ptr<OffscreenContext> createGlfwContext(std::string& error)
{
    // glfwInit returns at once when GLFW is already up, so several contexts can be made in one
    // process.
    if (!glfwInit()) {
        error = "cannot start GLFW (no display? on Linux unset DISPLAY to draw with EGL, or run under xvfb-run -a)";
        return nullptr;
    }
    // Window hints stay set from one window to the next, so start from the defaults.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    // No profile asked for, as the wallpaper's own view: a compatibility context.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    // The 64x64 size does not limit the frame, which is drawn into a framebuffer object.
    GLFWwindow* window = glfwCreateWindow(64, 64, "nimbo-shader", nullptr, nullptr);
    if (!window) {
        error = "cannot create a hidden GLFW window with an OpenGL context";
        return nullptr;
    }
    // Must come before init loads the GL functions, which needs a current context.
    glfwMakeContextCurrent(window);
    return std::unique_ptr<OffscreenContext>(new GlfwContext(window));
}

// The view is autoreleased: retain it to keep it beyond the pool's next drain.
OffscreenView* OffscreenView::create(int width, int height, std::string& error)
{
    auto* view = new (std::nothrow) OffscreenView();
    if (view && view->init(width, height, error)) {
        view->autorelease();
        return view;
    }
    // A failed init has written its own message; only a failed allocation still needs one.
    if (!view)
        error = "out of memory";
    delete view;
    return nullptr;
}

OffscreenView* OffscreenView::createSharing(int width, int height, OffscreenView* base, std::string& error)
{
    auto* view = new (std::nothrow) OffscreenView();
    if (!view) {
        error = "out of memory";
        return nullptr;
    }
    // A plain pointer, not a reference held: it does not keep base alive.
    view->_base = base;
    if (base && base->isOpenGLReady() && view->makeFramebuffer(width, height, error)) {
        view->autorelease();
        return view;
    }
    // makeFramebuffer has set error if it ran and failed; this text is for a base that stopped it
    // from running.
    if (!base || !base->isOpenGLReady())
        error = "no context to share";
    delete view;
    return nullptr;
}

static bool sizeInRange(int width, int height, std::string& error)
{
    if (width < 1 || height < 1 || width > OffscreenView::kMaxSide || height > OffscreenView::kMaxSide) {
        error = "size out of range (1 to " + std::to_string(OffscreenView::kMaxSide) + " pixels a side)";
        return false;
    }
    return true;
}

bool OffscreenView::init(int width, int height, std::string& error)
{
    // Checked before the context is made, so that a bad size costs no window.
    if (!sizeInRange(width, height, error))
        return false;
#ifdef SHADERTOOL_HAVE_EGL
    _context = chosenBackend() == Backend::Egl ? createEglContext(error) : createGlfwContext(error);
#else
    _context = createGlfwContext(error);
#endif
    if (!_context)
        return false;
    if (!cocos2d::gl::loadFunctions(_context->resolver()) || !haveOffscreenFunctions()) {
        error = std::string("the ") + _context->name() + " lacks OpenGL functions the wallpaper needs";
        return false;
    }
    return makeFramebuffer(width, height, error);
}

bool OffscreenView::makeFramebuffer(int width, int height, std::string& error)
{
    // Repeated here because createSharing comes without passing through init.
    if (!sizeInRange(width, height, error))
        return false;
    using namespace cocos2d::gl;
    // Colour is the only attachment. With no depth buffer, the depth test passes for each fragment
    // and later drawing covers earlier.
    GenRenderbuffers(1, &_colour);
    BindRenderbuffer(GL_RENDERBUFFER, _colour);
    RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    GenFramebuffers(1, &_framebuffer);
    BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
    // A driver may allow less than kMaxSide. Storage it refuses leaves the attachment incomplete,
    // which shows here.
    if (CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer";
        return false;
    }
    // The engine binds no framebuffer of its own: frames land here until another view is made current.
    _width = width;
    _height = height;
    setFrameSize(static_cast<float>(width), static_cast<float>(height));
    return true;
}

// Runs before the members are destroyed, so an own context still exists while the GL objects in it
// are deleted.
OffscreenView::~OffscreenView()
{
    // After a failed init the objects or the function pointers may be absent, so both are tested.
    // Framebuffer 0 is bound afterwards: another view in this context needs makeCurrent before it
    // draws again.
    if (_framebuffer != 0 && haveOffscreenFunctions()) {
        cocos2d::gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        cocos2d::gl::DeleteFramebuffers(1, &_framebuffer);
    }
    if (_colour != 0 && haveOffscreenFunctions())
        cocos2d::gl::DeleteRenderbuffers(1, &_colour);
}

void OffscreenView::makeCurrent()
{
    if (_framebuffer != 0)
        cocos2d::gl::BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
}

std::vector<unsigned char> OffscreenView::readPixels() const
{
    // Starts as zeros, which is what a view without a framebuffer returns. A 1920x1080 frame takes
    // 1920 * 1080 * 4 = 8294400 bytes.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height) * 4);
    if (_framebuffer == 0)
        return rgba;
    // Stays bound afterwards, so reading a view also makes it the one drawn into.
    cocos2d::gl::BindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    cocos2d::gl::Finish();
    cocos2d::gl::ReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

} // namespace shadertool
