// The left button on the desktop reaches the wallpaper behind the icons: the test shell's icon
// view lies over two monitor views (the left and right halves of the screen), and real mouse
// input (SendInput, which Wine turns into raw input as a mouse would) presses and drags there.
// Each view's pointer is what its wallpaper reads as iMouse.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "FakeShell.h"
#include "TestWindows.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "platform/GLViewImpl.h"
#include "wallpaper/WallpaperSession.h"
#include "win32/DesktopEmbedder.h"
#include "win32/DesktopPointer.h"

namespace {

using cocos2d::GLViewImpl;
using cocos2d::Vec2;

void pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// The mouse as a user moves it: absolute moves, and the left button where the pointer is.
void send(INPUT input)
{
    SendInput(1, &input, sizeof input);
    pump(150);
}

void moveTo(int x, int y)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    send(input);
}

void button(DWORD downOrUp)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = downOrUp;
    send(input);
}

void click(int x, int y)
{
    moveTo(x, y);
    button(MOUSEEVENTF_LEFTDOWN);
    button(MOUSEEVENTF_LEFTUP);
}

// A top-level window of its own class, as another program's window or the taskbar is.
class TopWindow {
public:
    TopWindow(const wchar_t* className, RECT rect)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(WS_EX_TOPMOST, className, L"", WS_POPUP | WS_VISIBLE, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, wc.hInstance, nullptr);
        pump(100);
    }
    ~TopWindow() { DestroyWindow(window_); }
    HWND window() const { return window_; }

private:
    HWND window_;
};

class DesktopPointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellLayout layout;
        layout.newerTree = true;
        shell = std::make_unique<ShellThread>(layout);
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
        const RECT halves[2] = {{0, 0, width / 2, height}, {width / 2, 0, width, height}};
        left = GLViewImpl::create("Wallpaper", false);
        ASSERT_NE(left, nullptr);
        right = GLViewImpl::createSharing("Wallpaper", cocos2d::Rect{0, 0, 960, 640}, left);
        ASSERT_NE(right, nullptr);
        embedder = std::make_unique<DesktopEmbedder>(reinterpret_cast<HWND>(left->getWin32Window()));
        ASSERT_TRUE(embedder->hostHoldsView());
        embedder->placeInHost(reinterpret_cast<HWND>(right->getWin32Window()));
        GLViewImpl* views[2] = {left, right};
        for (int i = 0; i < 2; ++i) {
            SetWindowPos(reinterpret_cast<HWND>(views[i]->getWin32Window()), nullptr, halves[i].left, halves[i].top,
                         halves[i].right - halves[i].left, halves[i].bottom - halves[i].top,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            session.addMonitor(views[i], i == 0 ? "left" : "right");
        }
        pump(200);
        pointer = std::make_unique<DesktopPointer>(session);
        ASSERT_TRUE(pointer->isListening());
        // Wine gives no raw input for the first press after the registration: one on a window of
        // our own, which is no desktop, goes first.
        TopWindow neutral(L"NimboTestNeutral", RECT{width / 2 - 25, height / 2 - 25, width / 2 + 25, height / 2 + 25});
        click(width / 2, height / 2);
    }

    void TearDown() override
    {
        pointer.reset();
        while (session.monitorCount() > 0)
            session.removeMonitor(session.monitorAt(session.monitorCount() - 1));
        // The views' windows go before the shell: they sit in its host, and the shell thread
        // taking them along would wait on this thread, which waits for it to end.
        cocos2d::AutoreleasePool::getInstance()->clear();
        left = right = nullptr;
        embedder.reset();
        removeTrayHook();
        shell.reset();
    }

    // Where a press at screen point (x, y) lands in a view's design points.
    static Vec2 designPoint(GLViewImpl* view, int x, int y)
    {
        RECT rect;
        GetWindowRect(reinterpret_cast<HWND>(view->getWin32Window()), &rect);
        return view->frameToDesign(static_cast<float>(x - rect.left), static_cast<float>(y - rect.top));
    }

    std::unique_ptr<ShellThread> shell;
    std::unique_ptr<DesktopEmbedder> embedder;
    WallpaperSession session;
    GLViewImpl* left = nullptr;
    GLViewImpl* right = nullptr;
    std::unique_ptr<DesktopPointer> pointer;
    int width = 0, height = 0;
};

TEST_F(DesktopPointerTest, APressAndDragOnTheIconViewMoveThatMonitorsPointerAlone)
{
    const int x = width * 3 / 4, y = height / 3;
    ASSERT_TRUE(DesktopPointer::isDesktop(WindowFromPoint(POINT{x, y}))) << "the icon view lies over the views";
    const Vec2 rightCentre = right->getPointer(), leftCentre = left->getPointer();

    moveTo(x, y);
    EXPECT_EQ(right->getPressCount(), 0u) << "a move with no button down is nothing";
    button(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(right->isTouchActive());
    EXPECT_EQ(right->getPressCount(), 1u);
    EXPECT_EQ(right->getPressedAt(), designPoint(right, x, y));
    EXPECT_NE(right->getPointer(), rightCentre);

    moveTo(x + 40, y + 30);
    EXPECT_EQ(right->getPointer(), designPoint(right, x + 40, y + 30)) << "the drag follows";
    EXPECT_EQ(right->getPressedAt(), designPoint(right, x, y));
    button(MOUSEEVENTF_LEFTUP);
    EXPECT_FALSE(right->isTouchActive());
    moveTo(x + 80, y + 60);
    EXPECT_EQ(right->getPointer(), designPoint(right, x + 40, y + 30)) << "after the release it stays";

    // The other monitor saw nothing of it.
    EXPECT_EQ(left->getPressCount(), 0u);
    EXPECT_EQ(left->getPointer(), leftCentre);

    // A press on the left monitor is the left view's.
    click(width / 4, height / 2);
    EXPECT_EQ(left->getPressCount(), 1u);
    EXPECT_EQ(left->getPointer(), designPoint(left, width / 4, height / 2));
    EXPECT_EQ(right->getPressCount(), 1u);
}

TEST_F(DesktopPointerTest, APressOnAWindowOrTheTaskbarIsNotTheDesktops)
{
    const struct {
        const char* what;
        const wchar_t* className;
        RECT rect;
    } cases[] = {
        {"another program's window", L"NimboTestCover", {100, 100, 500, 400}},
        {"the taskbar", L"Shell_TrayWnd", {0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RECT rect = c.rect;
        if (rect.right == 1)
            rect = RECT{0, height - 40, width, height};
        TopWindow cover(c.className, rect);
        const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
        ASSERT_EQ(WindowFromPoint(POINT{x, y}), cover.window());
        EXPECT_FALSE(DesktopPointer::isDesktop(cover.window()));
        click(x, y);
        EXPECT_EQ(left->getPressCount(), 0u);
        EXPECT_FALSE(left->isTouchActive());
    }
}

} // namespace
