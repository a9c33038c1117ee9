#include "win32/ShellWatcher.h"

#include <utility>

namespace {

const wchar_t kWatcherClass[] = L"NimboShellWatcher";
constexpr UINT_PTR kCheckTimer = 1;
// A lost host or a view out of its place in the Z order is noticed within
// this, and a resized host refitted.
constexpr UINT kCheckIntervalMs = 250;

HWND findProgramManager()
{
    return FindWindowA("progman", "Program Manager");
}

}  // namespace

ShellWatcher::ShellWatcher(DesktopEmbedder& embedder, std::function<void()> requestViewRebuild,
                           std::chrono::milliseconds shellWait)
    : _embedder(embedder), _requestViewRebuild(std::move(requestViewRebuild)), _recovery(shellWait)
{
    _recovery.placed(_embedder.hostHoldsView());
    _taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

    WNDCLASSW wc = {};
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kWatcherClass;
    RegisterClassW(&wc);
    // Top-level and never shown: broadcasts reach it, the user never sees it.
    // A message-only window would hear no broadcast.
    _window = CreateWindowExW(WS_EX_TOOLWINDOW, kWatcherClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // An elevated copy hears the shell's broadcast only when it lets the
    // message in past the integrity filter.
    ChangeWindowMessageFilterEx(_window, _taskbarCreated, MSGFLT_ALLOW, nullptr);
    SetTimer(_window, kCheckTimer, kCheckIntervalMs, nullptr);
}

ShellWatcher::~ShellWatcher()
{
    if (_window)
        DestroyWindow(_window);
}

ShellObservation ShellWatcher::observe() const
{
    ShellObservation seen;
    seen.viewAlive = IsWindow(_embedder.viewWindow) != FALSE;
    seen.hostAlive = _embedder.hostHoldsView();
    seen.shellPresent = findProgramManager() != nullptr;
    return seen;
}

void ShellWatcher::apply(const RecoverySteps& steps)
{
    if (steps.exit) {
        // No shell came back: end as the exit command does, with code 0,
        // which also frees the single-instance mutex.
        PostQuitMessage(0);
        return;
    }
    if (steps.rebuildView || _rebuildPending) {
        // The rest follows in viewRebuilt, once the new window exists.
        _embedAfterRebuild = _embedAfterRebuild || steps.embed;
        if (!_rebuildPending) {
            _rebuildPending = true;
            setViewWaiting(true);  // its window is gone: nothing to draw into until the new one
            _requestViewRebuild();
        }
        return;
    }
    if (steps.embed)
        placeAndShow();
    if (steps.addIcon)
        _embedder.readdTrayIcon();
    // Whatever the shell did, the views keep their place below its icons.
    _embedder.keepBelowIconView();
}

void ShellWatcher::placeAndShow()
{
    _recovery.placed(_embedder.placeBehindIcons());
    HWND view = _embedder.viewWindow;
    // A view made again fills its place at once; only the first start waits
    // a second for its maximize. In the newer tree a maximize would lift the
    // view over the icons: there it is sized and shown without activation.
    if (!_embedder.fillHost()) {
        // The view's own flag: IsWindowVisible also answers for its ancestors.
        if (!(GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE) || !IsZoomed(view))
            ShowWindow(view, SW_MAXIMIZE);
        _embedder.fitToHost();
    }
    setViewWaiting(false);
}

void ShellWatcher::setViewWaiting(bool waiting)
{
    // Said every time, not only on a change: after a rebuild the owner holds a new surface.
    _viewWaiting = waiting;
    if (_viewWaitListener)
        _viewWaitListener(waiting);
}

void ShellWatcher::viewRebuilt(HWND view)
{
    const bool embed = _embedAfterRebuild || !_recovery.lost();
    _rebuildPending = false;
    _embedAfterRebuild = false;
    _embedder.replaceView(view);
    // While a lost view waits for its shell it stays hidden: shown top-level
    // it would cover the user's windows. The next check or the shell's
    // broadcast places it.
    if (embed)
        placeAndShow();
    else
        setViewWaiting(true);
    _embedder.readdTrayIcon();
}

LRESULT CALLBACK ShellWatcher::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* watcher = reinterpret_cast<ShellWatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!watcher)
        return DefWindowProcW(window, message, wParam, lParam);
    const auto now = ShellRecovery::Clock::now();
    if (message == watcher->_taskbarCreated && message != 0) {
        watcher->apply(watcher->_recovery.taskbarCreated(watcher->observe(), now));
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == kCheckTimer) {
            // A lost host, and views no longer right below the icon view
            // (Explorer may reorder its children), are both put right here.
            watcher->apply(watcher->_recovery.check(watcher->observe(), now));
            // A host resized without a display change (the work area moved).
            watcher->_embedder.fitToHost();
            return 0;
        }
        break;
    case WM_DISPLAYCHANGE:
        // The shell resizes its windows as it handles the same broadcast, and
        // may not have done so yet: fit now, and the next check fits again.
        // fitToHost also puts the views back below the icon view.
        watcher->_embedder.fitToHost();
        return 0;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA)
            watcher->_embedder.fitToHost();
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
