/*
 * Builds a desktop shell's window tree on the thread that constructs it and then plays the shell's
 * part. Window messages come in through progmanProc, which records 0x052C and may add a worker,
 * while thread messages go from the pump to handleCommand, which restarts, resizes or restacks the
 * tree. build and tearDown are the halves of a restart and also serve the constructor and
 * destructor. Other threads get locked copies of the hosts and received messages, so mutex_ is
 * held around list changes, not while windows are made or destroyed.
 */
#include "FakeShell.h"

#include <cstdarg>
#include <future>
#include <memory>

namespace {

const wchar_t kWorkerClass[] = L"WorkerW";
const wchar_t kProgmanClass[] = L"progman";
const wchar_t kIconViewClass[] = L"SHELLDLL_DefView";
const wchar_t kIconListClass[] = L"SysListView32";  // our own stand-in for the list control
const wchar_t kOtherClass[] = L"NimboTestOtherOwner";

// Window classes belong to the whole process, so a second FakeShell must not register them again;
// the first call's procedure stays in force.
void registerClasses(WNDPROC progmanProc)
{
    static std::once_flag once;
    std::call_once(once, [progmanProc] {
        WNDCLASSW wc = {};
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kWorkerClass;
        RegisterClassW(&wc);
        wc.lpszClassName = kIconViewClass;
        RegisterClassW(&wc);
        wc.lpszClassName = kIconListClass;
        RegisterClassW(&wc);
        wc.lpszClassName = kOtherClass;
        RegisterClassW(&wc);
        wc.lpfnWndProc = progmanProc;
        wc.lpszClassName = kProgmanClass;
        RegisterClassW(&wc);
    });
}

}  // namespace

FakeShell::FakeShell(const ShellLayout& layout, const std::wstring& logPath)
    : layout_(layout)
{
    registerClasses(progmanProc);
    if (!logPath.empty())
        log_ = _wfopen(logPath.c_str(), L"ab");  // binary: plain \n lines
    // Sized like Explorer's windows, which span the virtual screen.
    width_ = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    height_ = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    otherOwner_ = CreateWindowExW(0, kOtherClass, L"Not the Program Manager", WS_POPUP, 0, 0, 100, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The pointer goes in before the procedure, so progmanProc finds its shell from the first
    // message it gets here. This window outlives a restart.
    SetWindowLongPtrW(otherOwner_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(otherOwner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(progmanProc));
    build();
    log("ready\n");
}

// Workers go before otherOwner_, because destroying an owner destroys the popups it owns. It has
// to run on the constructing thread, since DestroyWindow works only there.
FakeShell::~FakeShell()
{
    tearDown();
    if (otherOwner_)
        DestroyWindow(otherOwner_);
    if (log_)
        fclose(log_);
}

void FakeShell::build()
{
    // The older tree's windows are never shown: the host search looks only at
    // classes, titles, owners and children. The newer tree's program manager
    // is shown as Explorer shows it, without activation and at the bottom
    // (Wine's tray stays above it, clickable): only in a shown tree does
    // Windows' Z order of children matter, and that is what the newer tree's
    // tests are about.
    requests_ = 0;
    if (layout_.programManager) {
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        progman_ = CreateWindowExW(0, kProgmanClass, L"Program Manager", WS_POPUP | WS_CLIPCHILDREN, x, y, width_,
                                   height_, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Messages sent during CreateWindowExW reach progmanProc while this pointer is still null,
        // and it hands them to DefWindowProcW.
        SetWindowLongPtrW(progman_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        if (layout_.newerTree) {
            iconView_ = CreateWindowExW(WS_EX_TRANSPARENT, kIconViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width_,
                                        height_, progman_, nullptr, GetModuleHandleW(nullptr), nullptr);
            iconList_ = CreateWindowExW(0, kIconListClass, L"FolderView", WS_CHILD | WS_VISIBLE, 0, 0, width_,
                                        height_, iconView_, nullptr, GetModuleHandleW(nullptr), nullptr);
            ShowWindow(progman_, SW_SHOWNOACTIVATE);
            SetWindowPos(progman_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        }
    }
    if (!layout_.newerTree) {
        for (WorkerKind kind : layout_.workersAtStart)
            createWorker(kind);
    }
}

// Leaves the lists empty and the handles null, so it may run twice: after a restart that never
// comes back, the destructor calls it again. received_ is kept.
void FakeShell::tearDown()
{
    std::vector<HWND> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out under the lock but destroyed outside it: DestroyWindow calls window
        // procedures, and one that reached record would lock the same non-recursive mutex again.
        workers.swap(workers_);
        hosts_.clear();
    }
    for (HWND w : workers)
        DestroyWindow(w);
    if (progman_)
        DestroyWindow(progman_);  // takes the icon view and the WorkerW child along
    progman_ = iconView_ = iconList_ = childWorker_ = nullptr;
}

HWND FakeShell::createWorker(WorkerKind kind)
{
    HWND owner = kind == WorkerKind::Host ? progman_ : kind == WorkerKind::OtherOwner ? otherOwner_ : nullptr;
    HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, kWorkerClass, L"", WS_POPUP | WS_CLIPCHILDREN,
                             GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), width_,
                             height_, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.push_back(w);
    if (kind == WorkerKind::Host)
        hosts_.push_back(w);
    return w;
}

std::vector<HWND> FakeShell::hosts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hosts_;
}

std::vector<ShellMessage> FakeShell::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void FakeShell::log(const char* format, ...)
{
    if (!log_)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(log_, format, args);
    va_end(args);
    fflush(log_);
}

// Whether the wallpaper's view exists: top-level, in one of our workers, or
// in the program manager.
bool FakeShell::viewExists() const
{
    // FindWindowW sees only top-level windows, so a re-parented view has to be looked for among
    // each possible parent's direct children.
    bool view = FindWindowW(nullptr, L"Wallpaper") != nullptr;
    for (HWND w : workers_)
        view = view || FindWindowExW(w, nullptr, nullptr, L"Wallpaper") != nullptr;
    if (progman_)
        view = view || FindWindowExW(progman_, nullptr, nullptr, L"Wallpaper") != nullptr;
    return view;
}

void FakeShell::record(WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back({wParam, lParam});
    }
    log("0x052C %llu %lld view=%d\n", static_cast<unsigned long long>(wParam), static_cast<long long>(lParam),
        viewExists() ? 1 : 0);
}

void FakeShell::restart(DWORD absentMs, bool comeBack)
{
    tearDown();
    log("shell_gone %lu\n", static_cast<unsigned long>(GetTickCount()));
    if (!comeBack)
        return;
    // The thread does not pump while it sleeps, so posted commands stay queued until the restart
    // is over.
    Sleep(absentMs);
    build();
    log("taskbar_created %lu\n", static_cast<unsigned long>(GetTickCount()));
    broadcastTaskbarCreated();
}

void FakeShell::broadcastTaskbarCreated()
{
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
}

void FakeShell::resize(int width, int height)
{
    // Kept for windows made later, by a rebuild or a 0x052C. The tree is resized before the
    // broadcast, so a listener that measures it finds the new size.
    width_ = width;
    height_ = height;
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE;
    if (progman_)
        SetWindowPos(progman_, nullptr, 0, 0, width, height, flags);
    if (iconView_)
        SetWindowPos(iconView_, nullptr, 0, 0, width, height, flags);
    if (iconList_)
        SetWindowPos(iconList_, nullptr, 0, 0, width, height, flags);
    if (childWorker_)
        SetWindowPos(childWorker_, nullptr, 0, 0, width, height, flags);
    for (HWND w : workers_)
        SetWindowPos(w, nullptr, 0, 0, width, height, flags);
    log("resized %dx%d %lu\n", width, height, static_cast<unsigned long>(GetTickCount()));
    // As Windows does after a mode change: sent to every top-level window.
    SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, 32, MAKELPARAM(width, height), SMTO_ABORTIFHUNG, 2000,
                        nullptr);
}

bool FakeShell::handleCommand(const MSG& msg)
{
    switch (msg.message) {
    case kShellRestart:
        // Replaced before restart, because build reads layout_, and in force for later restarts
        // too. For example, wParam 500 with lParam 2 means 500 ms of absence, then an older tree
        // whose hostOnMessage is 0.
        if (msg.lParam == 2)
            layout_ = ShellLayout();  // a program manager, and never a worker
        restart(static_cast<DWORD>(msg.wParam), msg.lParam != 1);
        return true;
    case kShellResize:
        resize(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        return true;
    case kShellTaskbarOnly:
        log("taskbar_created %lu\n", static_cast<unsigned long>(GetTickCount()));
        broadcastTaskbarCreated();
        return true;
    case kShellRestack:
        // The second argument is the window to sit right below, here the icon view. In the older
        // tree both handles are null and only the log line is written.
        if (iconView_ && childWorker_)
            SetWindowPos(childWorker_, iconView_, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        log("restacked %lu\n", static_cast<unsigned long>(GetTickCount()));
        return true;
    }
    return false;
}

LRESULT CALLBACK FakeShell::progmanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* shell = reinterpret_cast<FakeShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (shell && window == shell->progman_ && message == 0x052C) {
        shell->record(wParam, lParam);
        // Every 0x052C counts, whatever its wParam, but a worker is made only for wParam 0. With
        // hostOnMessage 4 in the older tree, requests 1 to 3 add nothing, the fourth makes the
        // host if its wParam is 0, and the fifth adds none. The worker exists before the return,
        // so a SendMessage caller can find it at once.
        ++shell->requests_;
        if (wParam == 0 && shell->layout_.newerTree) {
            if (shell->layout_.childWorkerOnMessage && !shell->childWorker_) {
                shell->childWorker_ = CreateWindowExW(0, kWorkerClass, L"", WS_CHILD | WS_VISIBLE, 0, 0,
                                                      shell->width_, shell->height_, window, nullptr,
                                                      GetModuleHandleW(nullptr), nullptr);
                // At the bottom it lies under the icon view, leaving room for a view placed
                // between the two.
                SetWindowPos(shell->childWorker_, HWND_BOTTOM, 0, 0, 0, 0,
                             SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
            }
        } else if (wParam == 0 && shell->requests_ == shell->layout_.hostOnMessage) {
            shell->createWorker(WorkerKind::Host);
        }
        return 0;
    }
    // Heard by the program manager (or, while it is gone, the other owner).
    if (shell && message == WM_SETTINGCHANGE && (window == shell->progman_ || !shell->progman_)) {
        shell->log("WM_SETTINGCHANGE %llu view=%d\n", static_cast<unsigned long long>(wParam),
                   shell->viewExists() ? 1 : 0);
    }
    // Ends the message loop instead of destroying the window; the destructor does that once the
    // loop is left.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ShellThread::ShellThread(const ShellLayout& layout)
{
    auto ready = std::make_shared<std::promise<FakeShell*>>();
    std::future<FakeShell*> made = ready->get_future();
    thread_ = std::thread([ready, layout, this] {
        // Stored before the promise is fulfilled, so command and the destructor have a valid
        // thread id once the constructor returns.
        threadId_ = GetCurrentThreadId();
        // Lives on this thread's stack, so one thread creates, serves and destroys the windows;
        // shell_ points here until the loop ends.
        FakeShell shell(layout);
        ready->set_value(&shell);
        MSG msg;
        // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end the loop. Thread
        // messages have no window for DispatchMessageW to deliver to, so handleCommand gets them
        // first.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (!msg.hwnd && shell.handleCommand(msg))
                continue;
            DispatchMessageW(&msg);
        }
    });
    shell_ = made.get();
}

ShellThread::~ShellThread()
{
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

void ShellThread::command(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only posts, so it returns before the command has run.
    PostThreadMessageW(threadId_, message, wParam, lParam);
}
