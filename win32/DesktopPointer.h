#pragma once

// The left button on the desktop, for the wallpaper behind the icons. The view gets no mouse
// messages there: the shell's icon view covers it and takes every click. So the mouse is read as
// raw input (RegisterRawInputDevices with RIDEV_INPUTSINK, which delivers it whatever window has
// the focus) by a message-only window of our own, and a press is passed to the monitor view under
// the cursor when, and only when, the window under the cursor is the desktop itself: the icon
// view, its list, the program manager or a WorkerW. A press on a window, on the taskbar, or on our
// own top-level view (which hears its clicks itself) is not. The press's drag follows until the
// button comes up, and goes to the view it started on.
//
// Raw input is a copy: the icon view still gets its click, so the icons and the desktop's menu
// work as before. Nothing polls; a mouse move with no press going costs one message and a test
// of its button flags.

#include <windows.h>

class WallpaperSession;
namespace cocos2d {
class GLView;
}

class DesktopPointer {
public:
    explicit DesktopPointer(WallpaperSession& session);
    ~DesktopPointer();
    DesktopPointer(const DesktopPointer&) = delete;
    DesktopPointer& operator=(const DesktopPointer&) = delete;

    // True when the raw input of the mouse reaches us.
    bool isListening() const { return _listening; }

    // Whether a press on this window, the one under the cursor, is a press on the desktop.
    static bool isDesktop(HWND window);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void onRawInput(HRAWINPUT input);
    void press(POINT cursor);
    void drag(POINT cursor, bool release);
    // The monitor view whose window covers the point on screen, with its window's top left.
    cocos2d::GLView* viewAt(POINT cursor, POINT& origin) const;
    // The pressed view, if it is still one of the session's.
    cocos2d::GLView* pressedView(POINT& origin) const;

    WallpaperSession& _session;
    HWND _window = nullptr;
    bool _listening = false;
    HWND _pressedWindow = nullptr;  // the view window a press went to, until the release
};
