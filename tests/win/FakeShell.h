#pragma once

// A stand-in for the desktop shell's windows, which Wine does not have: a
// program manager window ("progman", "Program Manager") that answers 0x052C
// and top-level "WorkerW" windows. GetParent returns the owner of a WS_POPUP
// window, so a worker "whose parent is the program manager" is a popup owned
// by it, as Explorer's are.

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
};

struct ShellMessage {
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ShellMessage& o) const { return wParam == o.wParam && lParam == o.lParam; }
};

// Owns the shell's windows; they belong to the thread that constructs it,
// which must pump messages for 0x052C to be answered.
class FakeShell {
public:
    // logPath: when given, every 0x052C is also appended to that file as
    // "0x052C <wParam> <lParam> view=<0|1>", flushed at once, so another
    // process can read it while the shell runs.
    explicit FakeShell(const ShellLayout& layout, const std::wstring& logPath = {});
    ~FakeShell();
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    HWND progman() const { return progman_; }
    std::vector<HWND> hosts() const;
    std::vector<ShellMessage> received() const;

private:
    static LRESULT CALLBACK progmanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND createWorker(WorkerKind kind);
    void record(WPARAM wParam, LPARAM lParam);

    ShellLayout layout_;
    HWND progman_ = nullptr;
    HWND otherOwner_ = nullptr;
    std::vector<HWND> workers_;
    std::vector<HWND> hosts_;
    std::vector<ShellMessage> received_;
    int requests_ = 0;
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

private:
    std::thread thread_;
    DWORD threadId_ = 0;
    FakeShell* shell_ = nullptr;
};
