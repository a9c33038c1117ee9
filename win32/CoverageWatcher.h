#pragma once

// Watches other programs' windows and the session, and says which monitors nobody can see.
//
// Event driven: WinEvent hooks (out of context, so the events arrive as messages on this thread
// during the engine's event polling) for windows shown, hidden, moved, sized, minimized, restored,
// cloaked and brought to the foreground, and a session notification for lock and unlock. Each
// event only restarts a short timer; when the desktop has been still for that long, one snapshot
// of the top-level windows goes through the coverage rule. A slow backstop looks again every
// kRecheckMilliseconds whatever was heard: Wine 8 delivers no window events of other processes,
// and a missed event must not leave a monitor paused. One look at tens of windows costs tens of
// microseconds, so the backstop stays far below a thousandth of a core.

#include <windows.h>

#include <functional>
#include <vector>

#include "wallpaper/CoverageRule.h"

class CoverageWatcher {
public:
    // hidden[i] belongs to monitors[i], in EnumDisplayMonitors order.
    using Listener = std::function<void(const std::vector<coverage::ScreenRect>& monitors, const std::vector<bool>& hidden)>;

    // The quiet time after the last event before the desktop is looked at again: short against
    // the 0.5 s in which drawing must resume, long enough to fold a drag's stream of moves.
    static constexpr UINT kSettleMilliseconds = 60;
    // Short enough that drawing resumes within half a second even when no event came.
    static constexpr UINT kRecheckMilliseconds = 400;

    // Installs the hooks on the calling thread and evaluates once at once. One watcher a process.
    explicit CoverageWatcher(Listener listener);
    ~CoverageWatcher();
    CoverageWatcher(const CoverageWatcher&) = delete;
    CoverageWatcher& operator=(const CoverageWatcher&) = delete;

    // Looks at the desktop now and tells the listener.
    void evaluate();
    // Heard once the desktop has settled after monitors were added, removed or resized, right
    // before that look at the desktop.
    void setDisplayChangeListener(std::function<void()> listener) { _displayChangeListener = std::move(listener); }

    // What the rule is given, from the window system; our own process's windows count as own.
    static std::vector<coverage::ScreenRect> monitorRects();
    static std::vector<coverage::WindowInfo> topLevelWindows();

    bool sessionLocked() const { return _locked; }

private:
    static void CALLBACK onWinEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child,
                                    DWORD thread, DWORD time);
    static void CALLBACK onSettled(HWND, UINT, UINT_PTR, DWORD);
    static void CALLBACK onRecheck(HWND, UINT, UINT_PTR, DWORD);
    static LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void changed();

    Listener _listener;
    std::function<void()> _displayChangeListener;
    bool _displayChanged = false;
    std::vector<HWINEVENTHOOK> _hooks;
    HWND _sessionWindow = nullptr;
    UINT_PTR _timer = 0;
    UINT_PTR _recheckTimer = 0;
    bool _locked = false;
};
