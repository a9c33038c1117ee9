#pragma once

// The fixtures the desktop tests share: a stand-in for the engine's view
// window, and a look at what the main thread's queue holds.

#include <windows.h>

#include <functional>
#include <optional>

// A window like the GLFW view: an undecorated WS_POPUP top-level window
// owned by the calling thread. onMenuClosed runs when a menu it owns ends
// (WM_EXITMENULOOP), after the menu loop and before TrackPopupMenu returns.
class TestView {
public:
    TestView();
    ~TestView();
    TestView(const TestView&) = delete;
    TestView& operator=(const TestView&) = delete;

    HWND window() const { return window_; }
    std::function<void(HWND)> onMenuClosed;

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window_ = nullptr;
};

struct QueueContents {
    int nullsToView = 0;     // WM_NULL posted to the view
    int commandsLeft = 0;    // WM_COMMAND still waiting
    std::optional<int> quitCode;  // a pending quit and its exit code
};

// Empties the calling thread's queue and tells what was in it.
QueueContents drainQueue(HWND view);

// Unhooks and clears trayHook, so that each case starts without a hook.
void removeTrayHook();

// The icons in Wine's own tray window ("Wine System Tray"); 0 without it.
int wineTrayIconCount();
