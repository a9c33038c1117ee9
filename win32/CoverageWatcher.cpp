/*
 * Works out which monitors are hidden by windows or by a locked session, and tells a listener.
 * Window events and display changes restart a short settle timer; when it fires, the desktop is
 * enumerated and put through hiddenMonitors. Lock and unlock skip that wait, and a periodic timer
 * looks again by itself. Hooks, timers and the hidden window call static functions, which reach
 * the instance through s_watcher. They run on the thread that built the watcher, which must keep
 * pumping messages and must also destroy it, since hooks, timers and windows belong to their
 * thread.
 */
#include "win32/CoverageWatcher.h"

#include <dwmapi.h>
#include <wtsapi32.h>

namespace {

// WinEvent and timer callbacks carry no user pointer, so they find the watcher here. It is null
// while there is none, and each callback tests for that.
CoverageWatcher* s_watcher = nullptr;
const wchar_t kSessionWindowClass[] = L"NimboCoverageWatcher";

coverage::ScreenRect toRect(const RECT& r)
{
    return coverage::ScreenRect{r.left, r.top, r.right, r.bottom};
}

// The rectangles are in virtual-screen coordinates, so a monitor left of the primary one has a
// negative left edge.
BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list)
{
    reinterpret_cast<std::vector<coverage::ScreenRect>*>(list)->push_back(toRect(*rect));
    return TRUE;
}

// Carries both values through EnumWindows' single parameter. It can live on the caller's stack
// because EnumWindows returns only after the last callback.
struct WindowScan {
    DWORD ownProcess;
    std::vector<coverage::WindowInfo>* windows;
};

BOOL CALLBACK addWindow(HWND window, LPARAM param)
{
    auto* scan = reinterpret_cast<WindowScan*>(param);
    coverage::WindowInfo info;
    info.visible = IsWindowVisible(window) != FALSE;
    if (!info.visible)
        return TRUE;  // most top-level windows are hidden helpers: skip them before asking more
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    info.className = className;
    RECT rect{};
    GetWindowRect(window, &rect);
    info.rect = toRect(rect);
    if (IsIconic(window))
        info.state = coverage::WindowState::Minimized;
    else if (IsZoomed(window))
        info.state = coverage::WindowState::Maximized;
    // A cloaked window, such as one on another virtual desktop, still counts as visible to
    // IsWindowVisible; only DWM can tell that it is not shown.
    DWORD cloaked = 0;
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)))
        info.cloaked = cloaked != 0;
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (exStyle & WS_EX_LAYERED) {
        info.layered = true;
        BYTE alpha = 255;
        DWORD flags = 0;
        COLORREF key = 0;
        // A layered window drawn with UpdateLayeredWindow has no attributes to read; its
        // per-pixel alpha makes it translucent as far as anyone can tell.
        if (GetLayeredWindowAttributes(window, &key, &alpha, &flags)) {
            // The alpha value means something only when LWA_ALPHA is set; a window with just a
            // colour key is taken as opaque apart from that key.
            info.alpha = (flags & LWA_ALPHA) ? alpha : 255;
            info.colourKeyed = (flags & LWA_COLORKEY) != 0;
        } else {
            info.alpha = 0;
        }
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // The program's own windows are marked rather than left out, so the coverage rule sees them
    // and can tell them apart.
    info.ownWindow = process == scan->ownProcess;
    scan->windows->push_back(info);
    // FALSE would end the enumeration, so every path through this callback returns TRUE.
    return TRUE;
}

} // namespace

std::vector<coverage::ScreenRect> CoverageWatcher::monitorRects()
{
    std::vector<coverage::ScreenRect> monitors;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

std::vector<coverage::WindowInfo> CoverageWatcher::topLevelWindows()
{
    std::vector<coverage::WindowInfo> windows;
    WindowScan scan{GetCurrentProcessId(), &windows};
    EnumWindows(addWindow, reinterpret_cast<LPARAM>(&scan));
    // A window exactly over its monitor with no frame is a full-screen one.
    const std::vector<coverage::ScreenRect> monitors = monitorRects();
    for (coverage::WindowInfo& w : windows) {
        if (w.state != coverage::WindowState::Normal)
            continue;
        const int home = coverage::homeMonitor(w.rect, monitors);
        // The test is that the window covers the whole of its home monitor, so a larger one passes
        // too: on a 1920 x 1080 monitor at the origin, a window from (-8, -8) to (1928, 1088)
        // intersects it in all 2,073,600 pixels. A negative index means no home monitor.
        if (home >= 0 && w.rect.intersect(monitors[static_cast<std::size_t>(home)]).area() ==
                             monitors[static_cast<std::size_t>(home)].area())
            w.state = coverage::WindowState::FullScreen;
    }
    return windows;
}

CoverageWatcher::CoverageWatcher(Listener listener) : _listener(std::move(listener))
{
    // Set before anything is installed, because the callbacks ignore whatever arrives while it is
    // null.
    s_watcher = this;
    // Only what can change what covers the desktop; EVENT_OBJECT_LOCATIONCHANGE also fires for
    // the caret and the cursor, which onWinEvent drops before it costs anything.
    const DWORD ranges[][2] = {
        {EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
        {EVENT_SYSTEM_MOVESIZEEND, EVENT_SYSTEM_MINIMIZEEND},
        {EVENT_OBJECT_DESTROY, EVENT_OBJECT_HIDE},
        {EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE},
        {EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED},
    };
    // Both ends of a range are included, so EVENT_OBJECT_DESTROY to EVENT_OBJECT_HIDE takes in
    // EVENT_OBJECT_SHOW between them. A hook that cannot be set is left out, and the recheck timer
    // still runs.
    for (const auto& range : ranges) {
        if (HWINEVENTHOOK hook = SetWinEventHook(range[0], range[1], nullptr, onWinEvent, 0, 0,
                                                 WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS))
            _hooks.push_back(hook);
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = sessionWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kSessionWindowClass;
    // The class stays registered after a watcher is destroyed. Registering it again then fails,
    // but the window can still be created from the existing class.
    RegisterClassExW(&wc);
    // A hidden top-level window: session notifications and WM_DISPLAYCHANGE reach top-level
    // windows, and the view is a child of the shell's host.
    _sessionWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kSessionWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     wc.hInstance, nullptr);
    if (_sessionWindow)
        WTSRegisterSessionNotification(_sessionWindow, NOTIFY_FOR_THIS_SESSION);
    _recheckTimer = SetTimer(nullptr, 0, kRecheckMilliseconds, onRecheck);
    // The listener is called from inside the constructor, so whatever it uses must be ready before
    // the watcher is built.
    evaluate();
}

CoverageWatcher::~CoverageWatcher()
{
    for (HWINEVENTHOOK hook : _hooks)
        UnhookWinEvent(hook);
    if (_timer)
        KillTimer(nullptr, _timer);
    if (_recheckTimer)
        KillTimer(nullptr, _recheckTimer);
    if (_sessionWindow) {
        // Unregistered while the window handle is still valid.
        WTSUnRegisterSessionNotification(_sessionWindow);
        DestroyWindow(_sessionWindow);
    }
    if (s_watcher == this)
        s_watcher = nullptr;
}

void CoverageWatcher::evaluate()
{
    const std::vector<coverage::ScreenRect> monitors = monitorRects();
    const std::vector<bool> hidden = coverage::hiddenMonitors(monitors, topLevelWindows(), _locked);
    if (_listener)
        _listener(monitors, hidden);
}

void CoverageWatcher::changed()
{
    // Restarting the one timer folds a burst of events into one look at the desktop.
    if (_timer)
        KillTimer(nullptr, _timer);
    // With events at 0, 30 and 50 ms, the desktop is looked at once, about 110 ms after the first.
    // A timer without a window gets a new id each time, which has to be kept to stop it.
    _timer = SetTimer(nullptr, 0, kSettleMilliseconds, onSettled);
}

// A destroyed window may no longer answer GetAncestor, so that event skips the top-level test and
// at worst costs one extra look.
void CALLBACK CoverageWatcher::onWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                                          DWORD)
{
    if (!s_watcher || object != OBJID_WINDOW || child != CHILDID_SELF || !window)
        return;
    // Child windows move with their top-level one; only top-level ones can cover the desktop.
    if (event != EVENT_OBJECT_DESTROY && GetAncestor(window, GA_ROOT) != window)
        return;
    s_watcher->changed();
}

void CALLBACK CoverageWatcher::onSettled(HWND, UINT, UINT_PTR, DWORD)
{
    if (!s_watcher)
        return;
    // SetTimer repeats until killed. Setting _timer to 0 also lets onRecheck evaluate again.
    KillTimer(nullptr, s_watcher->_timer);
    s_watcher->_timer = 0;
    if (s_watcher->_displayChanged) {
        // Cleared before the listener runs, so a display change during that call is kept for the
        // next settle.
        s_watcher->_displayChanged = false;
        if (s_watcher->_displayChangeListener)
            s_watcher->_displayChangeListener();
    }
    s_watcher->evaluate();
}

void CALLBACK CoverageWatcher::onRecheck(HWND, UINT, UINT_PTR, DWORD)
{
    // A settle pending will look soon anyway.
    if (s_watcher && !s_watcher->_timer)
        s_watcher->evaluate();
}

LRESULT CALLBACK CoverageWatcher::sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (s_watcher && message == WM_WTSSESSION_CHANGE && (wParam == WTS_SESSION_LOCK || wParam == WTS_SESSION_UNLOCK)) {
        // Stored first, because evaluate passes _locked to the coverage rule.
        s_watcher->_locked = wParam == WTS_SESSION_LOCK;
        s_watcher->evaluate();
        return 0;
    }
    if (s_watcher && message == WM_DISPLAYCHANGE) {
        // Only noted here; the display listener is called from onSettled, so several changes in
        // quick succession reach it as one.
        s_watcher->_displayChanged = true;
        s_watcher->changed();
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
