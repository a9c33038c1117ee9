#pragma once

// A stand-in for the desktop shell's windows, which Wine does not have: a
// program manager window ("progman", "Program Manager") that answers 0x052C,
// in either of the two trees Explorer builds:
//  - older: top-level "WorkerW" windows. GetParent returns the owner of a
//    WS_POPUP window, so a worker "whose parent is the program manager" is a
//    popup owned by it, as Explorer's are.
//  - newer: the program manager, shown without activation at the bottom of
//    the top-level windows, holds "SHELLDLL_DefView" (with its "SysListView32"
//    "FolderView") and, from the first 0x052C on, a "WorkerW" child at the
//    bottom of its children.
// It can also restart (destroy everything, make it again, broadcast
// "TaskbarCreated"), change its size with WM_DISPLAYCHANGE, and log the
// WM_SETTINGCHANGE broadcasts it hears.

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How a WorkerW is attached: owned by the program manager (a host), by some
// other top-level window, or by nothing.
enum class WorkerKind { Host, OtherOwner, NoOwner };

struct ShellLayout {
    bool programManager = true;
    std::vector<WorkerKind> workersAtStart;  // created in this order before any message
    int hostOnMessage = 0;                   // a host is created in answer to this 0x052C (1-based); 0: never
    bool newerTree = false;                  // icon view inside the program manager, no top-level workers
    bool childWorkerOnMessage = true;        // newer tree: the first 0x052C adds the WorkerW child
};

struct ShellMessage {
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ShellMessage& o) const { return wParam == o.wParam && lParam == o.lParam; }
};

// Thread messages that drive the shell from another process (PostThreadMessage
// to the program manager's thread).
enum ShellCommand : UINT {
    kShellRestart = WM_APP + 1,      // wParam: ms without a shell; lParam 1: never come back,
                                     // 2: come back as a shell without any worker
    kShellResize = WM_APP + 2,       // wParam: width, lParam: height
    kShellTaskbarOnly = WM_APP + 3,  // "TaskbarCreated" with the same shell, as after a DPI change
    kShellRestack = WM_APP + 4,      // newer tree: the WorkerW child goes right below the icon view,
                                     // as Explorer may reorder its children
};

// Owns the shell's windows; they belong to the thread that constructs it,
// which must pump messages for 0x052C to be answered.
class FakeShell {
public:
    // logPath: when given, what the shell hears is also appended to that file,
    // flushed at once, so another process can read it while the shell runs:
    //   "0x052C <wParam> <lParam> view=<0|1>"
    //   "WM_SETTINGCHANGE <wParam> view=<0|1>"
    //   "taskbar_created <tick>"     (GetTickCount as the broadcast goes out)
    //   "resized <w>x<h> <tick>"
    explicit FakeShell(const ShellLayout& layout, const std::wstring& logPath = {});
    ~FakeShell();
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    const ShellLayout& layout() const { return layout_; }
    HWND progman() const { return progman_; }
    HWND iconView() const { return iconView_; }
    HWND childWorker() const { return childWorker_; }
    std::vector<HWND> hosts() const;
    std::vector<ShellMessage> received() const;

    // Carries out a ShellCommand; false for any other message.
    bool handleCommand(const MSG& msg);

    // Destroys every shell window (the view, if it sits in one, goes too),
    // waits, makes the start layout again and broadcasts "TaskbarCreated".
    void restart(DWORD absentMs, bool comeBack = true);
    void resize(int width, int height);
    static void broadcastTaskbarCreated();

private:
    static LRESULT CALLBACK progmanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void build();
    void tearDown();
    HWND createWorker(WorkerKind kind);
    void record(WPARAM wParam, LPARAM lParam);
    void log(const char* format, ...);
    bool viewExists() const;

    ShellLayout layout_;
    HWND progman_ = nullptr;
    HWND iconView_ = nullptr;
    HWND iconList_ = nullptr;   // "SysListView32" "FolderView" inside the icon view
    HWND childWorker_ = nullptr;
    HWND otherOwner_ = nullptr;
    std::vector<HWND> workers_;
    std::vector<HWND> hosts_;
    std::vector<ShellMessage> received_;
    int requests_ = 0;
    int width_ = 0;
    int height_ = 0;
    FILE* log_ = nullptr;
    mutable std::mutex mutex_;
};

// A FakeShell on a thread of its own, so that the code under test reaches it
// with a cross-thread SendMessage, as it reaches Explorer.
class ShellThread {
public:
    explicit ShellThread(const ShellLayout& layout);
    ~ShellThread();
    FakeShell& shell() { return *shell_; }
    // Posts a ShellCommand to the shell's thread.
    void command(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

private:
    std::thread thread_;
    DWORD threadId_ = 0;
    FakeShell* shell_ = nullptr;
};
