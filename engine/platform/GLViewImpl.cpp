#include "platform/GLViewImpl.h"

#include <new>
#include <type_traits>

#include <GLFW/glfw3.h>

#include "platform/Application.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/GL.h"

// glfwGetProcAddress is a resolver of the engine's core as it stands, without a cast.
static_assert(std::is_same<GLFWglproc, cocos2d::gl::ProcAddress>::value, "GLFW's proc type is the core's");

namespace cocos2d {

int GLViewImpl::s_glfwUsers = 0;

GLViewImpl* GLViewImpl::create(const std::string& viewName, bool resizable)
{
    return createWithRect(viewName, Rect{0.0f, 0.0f, 960.0f, 640.0f}, resizable);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, bool resizable)
{
    auto* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWithRect(viewName, rect, resizable)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLViewImpl* GLViewImpl::createSharing(const std::string& viewName, const Rect& rect, GLViewImpl* shareWith)
{
    if (!shareWith || !shareWith->_mainWindow)
        return nullptr;
    auto* view = new (std::nothrow) GLViewImpl();
    if (view && view->initWithRect(viewName, rect, false, shareWith->_mainWindow, false)) {
        // Presented right after the first view, in the same frame: a second wait for the
        // vertical blank would halve the frame rate.
        glfwSwapInterval(0);
        view->_sharedFrom = shareWith->_mainWindow;
        glfwSetWindowCloseCallback(view->_mainWindow, onClose);
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

GLViewImpl* GLViewImpl::createReplacement(const std::string& viewName, bool resizable, const GLViewImpl* previous,
                                          bool* shared)
{
    const Rect rect{0.0f, 0.0f, 960.0f, 640.0f};
    GLFWwindow* share = previous ? previous->_mainWindow : nullptr;
    for (GLFWwindow* attempt : {share, static_cast<GLFWwindow*>(nullptr)}) {
        auto* view = new (std::nothrow) GLViewImpl();
        if (view && view->initWithRect(viewName, rect, resizable, attempt, false)) {
            if (shared)
                *shared = attempt != nullptr;
            if (share && !attempt)
                backend::Device::getInstance()->contextLost();
            view->autorelease();
            return view;
        }
        delete view;
        if (!share)
            break;
    }
    return nullptr;
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, bool resizable, GLFWwindow* share,
                              bool visible)
{
    if (!glfwInit())
        return false;
    _glfwStarted = true;
    ++s_glfwUsers;

    const GLContextAttrs& attrs = s_glContextAttrs;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, attrs.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, attrs.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, attrs.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, attrs.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, attrs.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, attrs.stencilBits);
    glfwWindowHint(GLFW_SAMPLES, attrs.multisamplingCount);
    // No profile asked for: a compatibility context, in which GLSL 1.10 texts without a version
    // line compile and vertex arrays need no vertex array object.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);

    _mainWindow = glfwCreateWindow(static_cast<int>(rect.width), static_cast<int>(rect.height), viewName.c_str(), nullptr, share);
    if (!_mainWindow)
        return false;

    glfwMakeContextCurrent(_mainWindow);
    if (!gl::loadFunctions(glfwGetProcAddress)) {
        glfwDestroyWindow(_mainWindow);
        _mainWindow = nullptr;
        return false;
    }
    // Tear-free where the driver honours it; the run loop paces frames itself either way.
    glfwSwapInterval(1);

    glfwSetWindowUserPointer(_mainWindow, this);
    glfwSetFramebufferSizeCallback(_mainWindow, onFramebufferSize);
    glfwSetWindowIconifyCallback(_mainWindow, onIconify);
    glfwSetMouseButtonCallback(_mainWindow, onMouseButton);
    glfwSetCursorPosCallback(_mainWindow, onCursorPos);
    glfwSetWindowSizeCallback(_mainWindow, onWindowSize);
    glfwGetWindowSize(_mainWindow, &_windowWidth, &_windowHeight);

    int fbWidth = 0, fbHeight = 0;
    glfwGetFramebufferSize(_mainWindow, &fbWidth, &fbHeight);
    setFrameSize(static_cast<float>(fbWidth), static_cast<float>(fbHeight));
    return true;
}

GLViewImpl::~GLViewImpl()
{
    if (_mainWindow)
        glfwDestroyWindow(_mainWindow);
    if (_glfwStarted && --s_glfwUsers == 0)
        glfwTerminate();
}

void GLViewImpl::end()
{
    if (_mainWindow)
        glfwSetWindowShouldClose(_mainWindow, GLFW_TRUE);
}

void GLViewImpl::swapBuffers()
{
    if (_mainWindow)
        glfwSwapBuffers(_mainWindow);
}

void GLViewImpl::makeCurrent()
{
    if (_mainWindow && glfwGetCurrentContext() != _mainWindow)
        glfwMakeContextCurrent(_mainWindow);
}

bool GLViewImpl::windowShouldClose()
{
    return !_mainWindow || glfwWindowShouldClose(_mainWindow);
}

void GLViewImpl::pollEvents()
{
    glfwPollEvents();
}

static GLViewImpl* viewOf(GLFWwindow* window)
{
    return static_cast<GLViewImpl*>(glfwGetWindowUserPointer(window));
}

void GLViewImpl::onFramebufferSize(GLFWwindow* window, int width, int height)
{
    if (GLViewImpl* view = viewOf(window))
        view->handleFrameResize(static_cast<float>(width), static_cast<float>(height));
}

void GLViewImpl::onWindowSize(GLFWwindow* window, int width, int height)
{
    if (GLViewImpl* view = viewOf(window)) {
        view->_windowWidth = width;
        view->_windowHeight = height;
    }
}

void GLViewImpl::onClose(GLFWwindow* window)
{
    // The run loop watches the first view only: a close asked of any other ends the program too.
    if (GLViewImpl* view = viewOf(window))
        if (view->_sharedFrom)
            glfwSetWindowShouldClose(view->_sharedFrom, GLFW_TRUE);
}

void GLViewImpl::onIconify(GLFWwindow*, int iconified)
{
    Application* app = Application::getInstance();
    if (!app)
        return;
    if (iconified)
        app->enterBackground();
    else
        app->enterForeground();
}

void GLViewImpl::onMouseButton(GLFWwindow* window, int button, int action, int)
{
    GLViewImpl* view = viewOf(window);
    if (!view || button != GLFW_MOUSE_BUTTON_LEFT)
        return;
    if (action == GLFW_PRESS) {
        const Size& frame = view->getFrameSize();
        // Only presses inside the drawing area start a touch.
        if (view->_mouseX >= 0.0f && view->_mouseY >= 0.0f && view->_mouseX < frame.width && view->_mouseY < frame.height)
            view->handleTouchBegin(view->_mouseX, view->_mouseY);
    } else if (action == GLFW_RELEASE) {
        view->handleTouchEnd(view->_mouseX, view->_mouseY);
    }
}

void GLViewImpl::onCursorPos(GLFWwindow* window, double x, double y)
{
    GLViewImpl* view = viewOf(window);
    if (!view)
        return;
    // Window coordinates to framebuffer pixels (they differ only on scaled displays). The window
    // size is the one the size callback kept: asking GLFW would be a round trip to the X server
    // on every pointer move.
    const Size& frame = view->getFrameSize();
    const int ww = view->_windowWidth, wh = view->_windowHeight;
    view->_mouseX = ww > 0 ? static_cast<float>(x) * frame.width / static_cast<float>(ww) : static_cast<float>(x);
    view->_mouseY = wh > 0 ? static_cast<float>(y) * frame.height / static_cast<float>(wh) : static_cast<float>(y);
    if (view->isTouchActive())
        view->handleTouchMove(view->_mouseX, view->_mouseY);
}

} // namespace cocos2d
