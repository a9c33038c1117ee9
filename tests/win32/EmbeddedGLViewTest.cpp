// A GLFW window with an OpenGL context, as the engine's view is, put where the newer tree puts
// the view: a layered WS_CHILD of the program manager right below the icon view, then sized to
// the program manager without a show command. Under Wine the picture of a window parented into
// the shell never reaches the screen, so what the user would see is checked from inside: the
// context still draws and presents, and the new size reaches GLFW's framebuffer, which the engine
// follows.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include "FakeShell.h"
#include "TestWindows.h"
#include "win32/DesktopEmbedder.h"

namespace {

struct FramebufferSize {
    int width = 0;
    int height = 0;
};

class EmbeddedGLView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellLayout layout;
        layout.newerTree = true;
        shell = std::make_unique<ShellThread>(layout);
        ASSERT_TRUE(glfwInit());
        glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        window = glfwCreateWindow(960, 640, "Wallpaper", nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        glfwMakeContextCurrent(window);
        glfwSetWindowUserPointer(window, &reported);
        glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int width, int height) {
            *static_cast<FramebufferSize*>(glfwGetWindowUserPointer(w)) = {width, height};
        });
    }

    void TearDown() override
    {
        removeTrayHook();
        if (window)
            glfwDestroyWindow(window);  // before the shell, which would take it along
        glfwTerminate();
        shell.reset();
    }

    // Clears to a colour, reads back the far corner of the back buffer, and presents.
    void drawFrame(int width, int height, unsigned char corner[4], BOOL* presented)
    {
        glViewport(0, 0, width, height);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glReadPixels(width - 1, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
        *presented = SwapBuffers(wglGetCurrentDC());
    }

    std::unique_ptr<ShellThread> shell;
    GLFWwindow* window = nullptr;
    FramebufferSize reported;
};

TEST_F(EmbeddedGLView, DrawsAndPresentsAtTheProgramManagersSize)
{
    HWND view = glfwGetWin32Window(window);
    const int pixelFormat = GetPixelFormat(GetDC(view));
    ASSERT_NE(pixelFormat, 0);

    DesktopEmbedder embedder(view);
    ASSERT_EQ(embedder.layout, HostLayout::ProgramManager);
    ASSERT_TRUE(embedder.hostHoldsView());
    EXPECT_EQ(GetWindowLongPtrW(view, GWL_STYLE) & (WS_CHILD | WS_POPUP), WS_CHILD);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(view, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 255);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));

    ASSERT_TRUE(embedder.fillHost());
    RECT client = {};
    GetClientRect(shell->shell().progman(), &client);
    ASSERT_GT(client.right, 960);
    glfwPollEvents();
    EXPECT_EQ(reported.width, client.right) << "the engine resizes from this callback";
    EXPECT_EQ(reported.height, client.bottom);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    ASSERT_EQ(width, client.right);
    ASSERT_EQ(height, client.bottom);

    // Wine's drawable takes a window's new size at the first swap after the resize, a top-level
    // window's as much as this one's: the corner counts from the second frame on.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        unsigned char corner[4] = {};
        BOOL presented = FALSE;
        drawFrame(width, height, corner, &presented);
        EXPECT_TRUE(presented);
        if (frame == 0)
            continue;
        EXPECT_NEAR(corner[0], 51, 1);
        EXPECT_NEAR(corner[1], 102, 1);
        EXPECT_NEAR(corner[2], 153, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glfwPollEvents();
    }
    EXPECT_EQ(GetPixelFormat(wglGetCurrentDC()), pixelFormat);
    EXPECT_EQ(GetWindow(shell->shell().iconView(), GW_HWNDNEXT), view);
    EXPECT_FALSE(IsZoomed(view));
}

}  // namespace
