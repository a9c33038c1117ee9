// The coverage watcher against real windows of another process (win_probe.exe
// beside this test), as the game meets them on a desktop.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "win32/CoverageWatcher.h"

namespace {

std::wstring besideThisTest(const wchar_t* name)
{
    // The cut falls just after the last slash or backslash, so the separator stays. With no
    // separator, find_last_of gives npos, npos + 1 wraps to 0, and the bare name is returned.
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

// Another program's window over the desktop, for span milliseconds.
class OtherProgram {
public:
    OtherProgram(const wchar_t* mode, int span)
    {
        // The quotes keep a path with spaces as one argument. For "small" and 1200 the command
        // line ends in `cover small 1200`, which win_probe reads as mode and milliseconds.
        std::wstring command = L"\"" + besideThisTest(L"win_probe.exe") + L"\" cover " + mode + L" " + std::to_wstring(span);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // CreateProcessW may write into its command line, so it gets the string's own buffer and
        // not a constant.
        started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info) != FALSE;
    }
    // Waits for the process to exit, 20 seconds at most, so that its window does not linger into
    // the next mode or test.
    ~OtherProgram()
    {
        if (!started)
            return;
        WaitForSingleObject(info.hProcess, 20000);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    // With ms at 0 this only polls. It needs a started process: a null handle makes the wait fail,
    // which reads as "not ended".
    bool ended(DWORD ms = 0) const { return WaitForSingleObject(info.hProcess, ms) == WAIT_OBJECT_0; }

    bool started = false;
    PROCESS_INFORMATION info{};
};

class Watcher : public ::testing::Test {
protected:
    // Pumps this thread's messages (the hooks and the settle timer arrive as messages) until
    // the watcher has said `want` about the primary monitor, or ms have passed.
    bool waitFor(bool want, DWORD ms)
    {
        const DWORD start = GetTickCount();
        MSG msg;
        // The unsigned difference stays right when the tick count wraps.
        while (GetTickCount() - start < ms) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            // The latest report counts even if it came before this call; hidden is empty until the
            // first one.
            if (!hidden.empty() && hidden[0] == want)
                return true;
            // Sleeps until a message arrives, but 10 ms at most, so the deadline is still checked
            // when nothing comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return false;
    }

    std::vector<bool> hidden;
    int reports = 0;
    // Declared after hidden and reports, which its callback writes: members are destroyed in
    // reverse order, so the watcher goes first.
    CoverageWatcher watcher{[this](const std::vector<coverage::ScreenRect>&, const std::vector<bool>& h) {
        hidden = h;
        ++reports;
    }};
};

TEST_F(Watcher, CoveringWindowsOfAnotherProgramHideTheMonitorUntilTheyClose)
{
    ASSERT_TRUE(waitFor(false, 100)) << "an empty desktop is seen";
    for (const wchar_t* mode : {L"maximized", L"fullscreen"}) {
        OtherProgram other(mode, 1500);
        ASSERT_TRUE(other.started);
        EXPECT_TRUE(waitFor(true, 5000)) << "not hidden by the " << mode << " window";
        EXPECT_FALSE(other.ended()) << "the window went before it was seen";
        EXPECT_TRUE(waitFor(false, 5000)) << "still hidden after the " << mode << " window closed";
    }
}

TEST_F(Watcher, ASmallWindowHidesNothing)
{
    OtherProgram other(L"small", 1200);
    ASSERT_TRUE(other.started);
    const int before = reports;
    // Whatever is heard of its showing, the answer stays "seen".
    MSG msg;
    // The 10 ms wait in ended() also paces this loop.
    while (!other.ended(10)) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        ASSERT_FALSE(hidden.empty());
        EXPECT_FALSE(hidden[0]);
    }
    // Without this, a watcher that never reacted to the window would pass as well.
    EXPECT_GT(reports, before) << "the desktop was not looked at again while the window was up";
}

TEST(WatcherSnapshot, SeesAnotherProgramsMaximizedWindowAsMaximizedAndOurOwnAsOwn)
{
    HWND own = CreateWindowExW(0, L"STATIC", L"own", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
    OtherProgram other(L"maximized", 1500);
    ASSERT_TRUE(other.started);
    bool sawOther = false, sawOwn = false;
    for (int i = 0; i < 300 && !sawOther; ++i) {
        for (const coverage::WindowInfo& w : CoverageWatcher::topLevelWindows()) {
            // Assigned afresh on each sighting, since the window may be listed before it is
            // maximized; a later pass then decides.
            if (w.className == "NimboTestCover")
                sawOther = w.state == coverage::WindowState::Maximized && !w.ownWindow;
            // Accumulates, because other programs may have windows of this class too. The system
            // reports the class as "Static", however it was spelled at creation.
            if (w.className == "Static")
                sawOwn = sawOwn || w.ownWindow;
        }
        Sleep(10);
    }
    EXPECT_TRUE(sawOther);
    EXPECT_TRUE(sawOwn);
    DestroyWindow(own);
    ASSERT_FALSE(CoverageWatcher::monitorRects().empty());
}

} // namespace
