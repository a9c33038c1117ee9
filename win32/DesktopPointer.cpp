/*
 * Turns raw mouse input into touches on the wallpaper views. Raw input reaches the message-only
 * window, whose windowProc finds its DesktopPointer in the window's user data and calls
 * onRawInput. That sends a left button press to press and, while a press is going, other mouse
 * input to drag. press records the window it touched in _pressedWindow, and drag looks that window
 * up among the session's views again each time, so no view pointer is kept between messages.
 */
#include "win32/DesktopPointer.h"

#include <cwchar>

#include "platform/GLViewImpl.h"
#include "wallpaper/WallpaperSession.h"

using namespace cocos2d;

namespace {

const wchar_t kPointerWindowClass[] = L"NimboDesktopPointer";

bool hasClass(HWND window, const wchar_t* name)
{
    // A name longer than 63 characters is cut to fit and then matches none of the short names
    // asked for.
    wchar_t found[64];
    return GetClassNameW(window, found, 64) > 0 && std::wcscmp(found, name) == 0;
}

HWND viewWindowOf(GLView* view)
{
    // A null view, or one that is not a GLViewImpl, gives a null window, which viewAt skips.
    auto* glfwView = dynamic_cast<GLViewImpl*>(view);
    return glfwView ? reinterpret_cast<HWND>(glfwView->getWin32Window()) : nullptr;
}

} // namespace

DesktopPointer::DesktopPointer(WallpaperSession& session) : _session(session)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPointerWindowClass;
    RegisterClassW(&wc);
    _window = CreateWindowExW(0, kPointerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!_window)
        return;
    // Stored before the mouse is registered, so that the first WM_INPUT already finds its object.
    SetWindowLongPtrW(_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    RAWINPUTDEVICE mouse = {};
    mouse.usUsagePage = 0x01;  // generic desktop controls
    mouse.usUsage = 0x02;      // mouse
    mouse.dwFlags = RIDEV_INPUTSINK;
    mouse.hwndTarget = _window;
    _listening = RegisterRawInputDevices(&mouse, 1, sizeof mouse) != FALSE;
}

DesktopPointer::~DesktopPointer()
{
    if (_listening) {
        RAWINPUTDEVICE mouse = {};
        mouse.usUsagePage = 0x01;
        mouse.usUsage = 0x02;
        // RIDEV_REMOVE needs a null hwndTarget, which the zeroed struct gives; with a window there
        // the call fails.
        mouse.dwFlags = RIDEV_REMOVE;
        RegisterRawInputDevices(&mouse, 1, sizeof mouse);
    }
    if (_window)
        DestroyWindow(_window);
}

bool DesktopPointer::isDesktop(HWND window)
{
    // The icon list is a child of the icon view, which is a child of the program manager or of a
    // WorkerW: any of them, up the parents, is the desktop. The taskbar and every other window are
    // not.
    for (HWND at = window; at && at != GetDesktopWindow(); at = GetAncestor(at, GA_PARENT)) {
        if (hasClass(at, L"SHELLDLL_DefView") || hasClass(at, L"Progman") || hasClass(at, L"WorkerW"))
            return true;
    }
    // Reached for a null window too, and when the walk up the parents ends at the desktop window.
    return false;
}

LRESULT CALLBACK DesktopPointer::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INPUT) {
        if (auto* self = reinterpret_cast<DesktopPointer*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->onRawInput(reinterpret_cast<HRAWINPUT>(lParam));
    }
    // DefWindowProc frees the raw input of a message that arrived in the foreground.
    return DefWindowProcW(window, message, wParam, lParam);
}

void DesktopPointer::onRawInput(HRAWINPUT input)
{
    RAWINPUT raw;
    UINT size = sizeof raw;
    if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1) ||
        raw.header.dwType != RIM_TYPEMOUSE)
        return;
    const USHORT buttons = raw.data.mouse.usButtonFlags;
    // With no press going, a move is nothing to us.
    if (!_pressedWindow && !(buttons & RI_MOUSE_LEFT_BUTTON_DOWN))
        return;
    // Raw mouse data usually holds relative motion, so the position comes from the cursor, in the
    // same screen coordinates as the window rectangles.
    POINT cursor;
    if (!GetCursorPos(&cursor))
        return;
    if (buttons & RI_MOUSE_LEFT_BUTTON_DOWN)
        press(cursor);
    else
        drag(cursor, (buttons & RI_MOUSE_LEFT_BUTTON_UP) != 0);
}

GLView* DesktopPointer::viewAt(POINT cursor, POINT& origin) const
{
    for (std::size_t i = 0; i < _session.surfaceCount(); ++i) {
        GLView* view = _session.surfaceView(i);
        const HWND window = viewWindowOf(view);
        RECT rect;
        if (window && GetWindowRect(window, &rect) && PtInRect(&rect, cursor)) {
            origin = POINT{rect.left, rect.top};
            return view;
        }
    }
    return nullptr;
}

GLView* DesktopPointer::pressedView(POINT& origin) const
{
    for (std::size_t i = 0; i < _session.surfaceCount(); ++i) {
        GLView* view = _session.surfaceView(i);
        RECT rect;
        // The cursor is not tested against the rectangle: a drag that leaves the view still
        // belongs to it, with coordinates below zero or past its size.
        if (viewWindowOf(view) == _pressedWindow && GetWindowRect(_pressedWindow, &rect)) {
            origin = POINT{rect.left, rect.top};
            return view;
        }
    }
    return nullptr;
}

void DesktopPointer::press(POINT cursor)
{
    _pressedWindow = nullptr;
    const HWND under = WindowFromPoint(cursor);
    POINT origin;
    GLView* view = viewAt(cursor, origin);
    // A view of ours that nothing covers hears its own clicks (a view without a desktop host).
    if (!view || under == viewWindowOf(view) || !isDesktop(under))
        return;
    _pressedWindow = viewWindowOf(view);
    // Touches are relative to the view's top left: with the view at x = -1920 and the cursor at
    // -1900, x is 20.
    view->handleTouchBegin(static_cast<float>(cursor.x - origin.x), static_cast<float>(cursor.y - origin.y));
}

void DesktopPointer::drag(POINT cursor, bool release)
{
    POINT origin;
    // Looked up before the release clears _pressedWindow, which the search compares against. The
    // press is then over even if its view has gone.
    GLView* view = pressedView(origin);
    if (release)
        _pressedWindow = nullptr;
    if (!view)
        return;
    const float x = static_cast<float>(cursor.x - origin.x), y = static_cast<float>(cursor.y - origin.y);
    if (release)
        view->handleTouchEnd(x, y);
    else
        view->handleTouchMove(x, y);
}
