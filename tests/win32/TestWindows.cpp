/*
 * Creates real windows on the calling thread and inspects that thread's queue and Wine's tray
 * through Win32 calls. Each view keeps its own address in its window's user data, which is how the
 * static window procedure reaches the object and its callback. Draining takes messages out without
 * dispatching them, so a second call reports only what has arrived since.
 */
#include "TestWindows.h"

#include "win32/DesktopEmbedder.h"

TestView::TestView() {
    WNDCLASSW wc = {};
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpfnWndProc = proc;
    wc.lpszClassName = L"NimboTestView";
    RegisterClassW(&wc);  // fails harmlessly from the second view on
    window_ = CreateWindowExW(0, L"NimboTestView", L"Wallpaper", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              0, 0, 960, 640, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Messages sent during creation come before this, so proc finds null and leaves them to
    // DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TestView::~TestView() {
    DestroyWindow(window_);
}

LRESULT CALLBACK TestView::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<TestView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view && message == WM_EXITMENULOOP && view->onMenuClosed) view->onMenuClosed(window);
    return DefWindowProcW(window, message, wParam, lParam);
}

QueueContents drainQueue(HWND view) {
    QueueContents contents;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            contents.quitCode = static_cast<int>(msg.wParam);
        } else if (msg.message == WM_NULL && msg.hwnd == view) {
            // A WM_NULL for another window is removed but not counted.
            ++contents.nullsToView;
        } else if (msg.message == WM_COMMAND) {
            ++contents.commandsLeft;
        }
    }
    return contents;
}

void removeTrayHook() {
    if (trayHook) UnhookWindowsHookEx(trayHook);
    // Cleared so that a second call doesn't unhook twice.
    trayHook = nullptr;
}

int wineTrayIconCount() {
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    if (!tray || !IsWindowVisible(tray)) return 0;
    int count = 0;
    for (HWND icon = FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr); icon;
         icon = FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr)) {
        ++count;
    }
    return count;
}
