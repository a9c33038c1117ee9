#pragma once

#include <string>

#include "platform/GLView.h"

struct GLFWwindow;
#ifdef _WIN32
struct HWND__;
#endif

namespace cocos2d {

// The desktop view: a GLFW window with a compatibility OpenGL context.
class GLViewImpl : public GLView {
public:
    // A windowed view with a 960 x 640 client area titled viewName. A view that is not resizable
    // has no decoration either. Returns null (and shows nothing) when no window or no usable
    // OpenGL can be had.
    static GLViewImpl* create(const std::string& viewName, bool resizable);
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, bool resizable);
    // One more undecorated window whose context shares programs and buffers with shareWith's, so
    // that one program draws into both: a view per monitor.
    static GLViewImpl* createSharing(const std::string& viewName, const Rect& rect, GLViewImpl* shareWith);
    // A view to take over from previous, whose window is gone or going: the same 960 x 640 window,
    // but hidden until the caller shows it. Its context shares GL objects with previous's where the
    // driver allows (shared tells), so that what was built for previous stays valid and is freed
    // in the right context; where it does not, the Device is told the context was lost. Null when
    // no window can be had.
    static GLViewImpl* createReplacement(const std::string& viewName, bool resizable, const GLViewImpl* previous,
                                         bool* shared);

    ~GLViewImpl() override;

    void end() override;
    bool isOpenGLReady() override { return _mainWindow != nullptr; }
    void swapBuffers() override;
    bool windowShouldClose() override;
    void pollEvents() override;
    void makeCurrent() override;

    GLFWwindow* getWindow() const { return _mainWindow; }
#ifdef _WIN32
    HWND__* getWin32Window() const;
#endif

private:
    GLViewImpl() = default;
    bool initWithRect(const std::string& viewName, const Rect& rect, bool resizable, GLFWwindow* share = nullptr,
                      bool visible = true);

    static void onFramebufferSize(GLFWwindow* window, int width, int height);
    static void onWindowSize(GLFWwindow* window, int width, int height);
    static void onIconify(GLFWwindow* window, int iconified);
    static void onMouseButton(GLFWwindow* window, int button, int action, int mods);
    static void onCursorPos(GLFWwindow* window, double x, double y);
    static void onClose(GLFWwindow* window);

    // GLFW is started by the first view and ended with the last, so that a view can be replaced
    // while the old one is still held.
    static int s_glfwUsers;

    GLFWwindow* _mainWindow = nullptr;
    GLFWwindow* _sharedFrom = nullptr;  // the first view's window, for a view of another monitor
    bool _glfwStarted = false;
    int _windowWidth = 0;
    int _windowHeight = 0;
    float _mouseX = 0.0f;
    float _mouseY = 0.0f;
};

} // namespace cocos2d
