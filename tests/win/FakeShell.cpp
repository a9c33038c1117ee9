/*
 * Imitates the desktop windows of the Windows shell, so that code looking for a wallpaper host can
 * be tested without Explorer. A program manager window receives message 0x052C, records it and, at
 * the count the layout sets, creates the worker that serves as host. Windows and messages belong
 * to the thread that constructs the shell; ShellThread supplies such a thread with its message
 * loop. The host and message lists are guarded by a mutex, so the test's thread can read copies
 * meanwhile.
 */
#include "FakeShell.h"

#include <future>
#include <memory>

namespace {

const wchar_t kWorkerClass[] = L"WorkerW";
const wchar_t kProgmanClass[] = L"progman";
const wchar_t kOtherClass[] = L"NimboTestOtherOwner";

void registerClasses(WNDPROC progmanProc) {
    // A window class can be registered only once per process under one name, while tests may build
    // several shells.
    static std::once_flag once;
    std::call_once(once, [progmanProc] {
        WNDCLASSW wc = {};
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kWorkerClass;
        RegisterClassW(&wc);
        wc.lpszClassName = kOtherClass;
        RegisterClassW(&wc);
        wc.lpfnWndProc = progmanProc;
        wc.lpszClassName = kProgmanClass;
        RegisterClassW(&wc);
    });
}

}  // namespace

FakeShell::FakeShell(const ShellLayout& layout, const std::wstring& logPath) : layout_(layout) {
    registerClasses(progmanProc);
    if (!logPath.empty()) log_ = _wfopen(logPath.c_str(), L"ab");  // binary: plain \n lines
    // None of these is shown: Wine's tray must stay clickable, and the host
    // search looks only at classes, titles and owners.
    if (layout_.programManager) {
        progman_ = CreateWindowExW(0, kProgmanClass, L"Program Manager", WS_POPUP, 0, 0, 100, 100,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Messages sent during creation arrive before this pointer is stored, so progmanProc has
        // to cope with a null shell.
        SetWindowLongPtrW(progman_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    otherOwner_ = CreateWindowExW(0, kOtherClass, L"Not the Program Manager", WS_POPUP, 0, 0, 100, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    for (WorkerKind kind : layout_.workersAtStart) createWorker(kind);
    if (log_) {
        // Written once the starting windows exist, so whoever waits for this line can search for
        // them at once.
        fputs("ready\n", log_);
        fflush(log_);
    }
}

FakeShell::~FakeShell() {
    // Workers go before their owners: destroying an owner also destroys the windows it owns, which
    // would leave stale handles here.
    for (HWND w : workers_) DestroyWindow(w);
    if (otherOwner_) DestroyWindow(otherOwner_);
    if (progman_) DestroyWindow(progman_);
    if (log_) fclose(log_);
}

HWND FakeShell::createWorker(WorkerKind kind) {
    HWND owner = kind == WorkerKind::Host ? progman_ : kind == WorkerKind::OtherOwner ? otherOwner_ : nullptr;
    // Sized like Explorer's worker, which spans the virtual screen.
    HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, kWorkerClass, L"", WS_POPUP | WS_CLIPCHILDREN,
                             GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                             GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                             owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.push_back(w);
    if (kind == WorkerKind::Host) hosts_.push_back(w);
    return w;
}

std::vector<HWND> FakeShell::hosts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hosts_;
}

std::vector<ShellMessage> FakeShell::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void FakeShell::record(WPARAM wParam, LPARAM lParam) {
    {
        // Held for the list alone, so readers don't wait for the window search and the file write
        // below.
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back({wParam, lParam});
    }
    if (log_) {
        // Whether the wallpaper's view still exists while we are told it
        // leaves: top-level, or inside one of our workers.
        bool view = FindWindowW(nullptr, L"Wallpaper") != nullptr;
        for (HWND w : workers_) view = view || FindWindowExW(w, nullptr, nullptr, L"Wallpaper") != nullptr;
        fprintf(log_, "0x052C %llu %lld view=%d\n", static_cast<unsigned long long>(wParam),
                static_cast<long long>(lParam), view ? 1 : 0);
        fflush(log_);
    }
}

LRESULT CALLBACK FakeShell::progmanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* shell = reinterpret_cast<FakeShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (shell && message == 0x052C) {
        shell->record(wParam, lParam);
        // Only messages with wParam 0 count. With hostOnMessage 2 and a count from 0, the second
        // creates the host and the third, making 3, creates none. A sender using SendMessage gets
        // its reply after the host exists.
        if (wParam == 0 && ++shell->requests_ == shell->layout_.hostOnMessage)
            shell->createWorker(WorkerKind::Host);
        return 0;
    }
    if (message == WM_CLOSE) {
        // Ends the message loop but leaves the window for the destructor to destroy.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

ShellThread::ShellThread(const ShellLayout& layout) {
    // Shared with the thread, so the promise outlives this constructor even if set_value is still
    // returning.
    auto ready = std::make_shared<std::promise<FakeShell*>>();
    std::future<FakeShell*> made = ready->get_future();
    thread_ = std::thread([ready, layout, this] {
        // Stored before the promise is fulfilled, so the destructor has the id to post to.
        threadId_ = GetCurrentThreadId();
        FakeShell shell(layout);
        ready->set_value(&shell);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    shell_ = made.get();
}

ShellThread::~ShellThread() {
    // Ends the loop, so the shell is destroyed on its own thread, as DestroyWindow requires.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}
