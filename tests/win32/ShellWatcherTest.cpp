// The watcher on the test's main thread, as in the program, against a shell
// on a thread of its own that restarts, resizes and broadcasts on command.
// The test plays the engine's part: it pumps the thread's messages and makes
// a new view window when the watcher asks for one.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FakeShell.h"
#include "TestWindows.h"
#include "win32/DesktopEmbedder.h"
#include "win32/ShellWatcher.h"

namespace {

using namespace std::chrono_literals;

bool shownItself(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0; }

HWND parentOf(HWND w) { return GetAncestor(w, GA_PARENT); }

bool fillsParent(HWND w)
{
    RECT r = {}, p = {};
    return GetWindowRect(w, &r) && GetWindowRect(parentOf(w), &p) && EqualRect(&r, &p);
}

struct LayoutCase {
    const char* name;
    ShellLayout layout;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

ShellLayout olderTree()
{
    ShellLayout l;
    l.workersAtStart = {WorkerKind::Host};
    return l;
}

ShellLayout newerTree()
{
    ShellLayout l;
    l.newerTree = true;
    return l;
}

class Watcher : public ::testing::Test {
protected:
    void start(const ShellLayout& layout, std::chrono::milliseconds shellWait = 30000ms)
    {
        shell = std::make_unique<ShellThread>(layout);
        view = std::make_unique<TestView>();
        embedder = std::make_unique<DesktopEmbedder>(view->window());
        ASSERT_TRUE(embedder->hostHoldsView());
        // The launch's delayed maximize; in the newer tree the embedder sizes the view instead.
        if (!embedder->fillHost())
            ShowWindow(view->window(), SW_MAXIMIZE);
        embedder->addTrayIcon();
        watcher = std::make_unique<ShellWatcher>(*embedder, [this] { ++rebuildRequests; }, shellWait);
    }

    void TearDown() override
    {
        if (embedder) embedder->removeTrayIcon();
        watcher.reset();
        removeTrayHook();
        views.clear();
        view.reset();
        shell.reset();
        drainQueue(nullptr);
    }

    // Pumps this thread's messages, as the engine's event polling does, until
    // done() holds or the time is up; a quit message ends the pumping too.
    template <typename Done>
    bool pumpUntil(Done done, DWORD timeoutMs = 5000)
    {
        const DWORD start = GetTickCount();
        while (!done()) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quitCode = static_cast<int>(msg.wParam);
                    return done();
                }
                DispatchMessageW(&msg);
            }
            if (GetTickCount() - start > timeoutMs) return false;
            Sleep(5);
        }
        return true;
    }

    bool newer() const { return shell->shell().layout().newerTree; }

    // Filling its host as the tree wants it: maximized in the older tree; in the newer one sized
    // without a show command (so never maximized) and right below the icon view, above the
    // shell's WorkerW child.
    void expectFillsItsPlace(HWND w)
    {
        EXPECT_TRUE(fillsParent(w));
        if (!newer()) {
            EXPECT_TRUE(IsZoomed(w));
            return;
        }
        EXPECT_FALSE(IsZoomed(w));
        EXPECT_EQ(GetWindow(shell->shell().iconView(), GW_HWNDNEXT), w);
        EXPECT_EQ(GetWindow(w, GW_HWNDNEXT), shell->shell().childWorker());
    }

    // The engine's side of a rebuild: a new hidden view window, handed back.
    HWND rebuild()
    {
        views.push_back(std::make_unique<TestView>());
        HWND w = views.back()->window();
        ShowWindow(w, SW_HIDE);
        watcher->viewRebuilt(w);
        return w;
    }

    std::unique_ptr<ShellThread> shell;
    std::unique_ptr<TestView> view;
    std::vector<std::unique_ptr<TestView>> views;
    std::unique_ptr<DesktopEmbedder> embedder;
    std::unique_ptr<ShellWatcher> watcher;
    int rebuildRequests = 0;
    std::optional<int> quitCode;
};

class WatcherRestart : public Watcher, public ::testing::WithParamInterface<LayoutCase> {};
class WatcherResize : public Watcher, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(WatcherRestart, ViewMadeAgainAndBackBehindTheIconsEveryTime)
{
    start(GetParam().layout);
    HWND current = view->window();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("restart " + std::to_string(round));
        shell->command(kShellRestart, 300);
        // The view goes with its host, and the watcher asks for a new one
        // while the shell is still away.
        ASSERT_TRUE(pumpUntil([&] { return rebuildRequests == round; }));
        EXPECT_FALSE(IsWindow(current));
        current = rebuild();
        ASSERT_TRUE(pumpUntil([&] { return embedder->hostHoldsView(); }));
        EXPECT_EQ(embedder->viewWindow, current);
        EXPECT_EQ(parentOf(current), newer() ? shell->shell().progman() : shell->shell().hosts().at(0));
        EXPECT_TRUE(shownItself(current));
        expectFillsItsPlace(current);
        EXPECT_EQ(trayIconData.hWnd, current);
        EXPECT_EQ(wineTrayIconCount(), 1) << "one icon, for the new view";
    }
    EXPECT_FALSE(quitCode);
}

INSTANTIATE_TEST_SUITE_P(Trees, WatcherRestart,
                         ::testing::Values(LayoutCase{"Older", olderTree()}, LayoutCase{"Newer", newerTree()}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(Watcher, TaskbarWithTheSameShellKeepsTheViewAndItsIcon)
{
    start(olderTree());
    const HWND host = embedder->hostWindow;
    shell->command(kShellTaskbarOnly);
    // The icon is deleted and added again: wait for the add to have happened.
    ASSERT_TRUE(pumpUntil([&] { return wineTrayIconCount() == 1; }));
    pumpUntil([] { return false; }, 600);  // a few checks go by
    EXPECT_EQ(rebuildRequests, 0);
    EXPECT_EQ(embedder->viewWindow, view->window());
    EXPECT_EQ(parentOf(view->window()), host);
    EXPECT_EQ(wineTrayIconCount(), 1);
}

TEST_P(WatcherResize, ResizedHostIsFittedWithinASecond)
{
    start(GetParam().layout);
    shell->command(kShellResize, 1280, 720);
    const DWORD sent = GetTickCount();
    ASSERT_TRUE(pumpUntil([&] {
        RECT r = {};
        GetWindowRect(view->window(), &r);
        return r.right - r.left == 1280 && r.bottom - r.top == 720;
    }, 1000));
    EXPECT_LE(GetTickCount() - sent, 1000u);
    expectFillsItsPlace(view->window());
    EXPECT_EQ(rebuildRequests, 0);
}

INSTANTIATE_TEST_SUITE_P(Trees, WatcherResize,
                         ::testing::Values(LayoutCase{"Older", olderTree()}, LayoutCase{"Newer", newerTree()}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Explorer may reorder its own children, here its WorkerW child over the views: the watcher puts
// every view of ours (the view and a monitor's own, placed as the monitor layout places it) right
// below the icon view again.
TEST_F(Watcher, ViewsPutBackBelowTheIconViewWhenTheShellReordersItsChildren)
{
    start(newerTree());
    FakeShell& s = shell->shell();
    TestView second;
    ASSERT_EQ(embedder->placeInHost(second.window()), s.progman());
    shell->command(kShellRestack);
    // Nothing pumps this thread meanwhile, so the watcher's timer waits until the shell is done.
    const DWORD sent = GetTickCount();
    while (GetWindow(s.iconView(), GW_HWNDNEXT) != s.childWorker() && GetTickCount() - sent < 2000) Sleep(1);
    ASSERT_EQ(GetWindow(s.iconView(), GW_HWNDNEXT), s.childWorker()) << "the shell did not reorder";

    const auto inPlace = [&] {
        HWND first = GetWindow(s.iconView(), GW_HWNDNEXT);
        HWND next = GetWindow(first, GW_HWNDNEXT);
        const bool both = (first == view->window() && next == second.window()) ||
                          (first == second.window() && next == view->window());
        return both && GetWindow(next, GW_HWNDNEXT) == s.childWorker();
    };
    EXPECT_TRUE(pumpUntil(inPlace, 1000));
    EXPECT_FALSE(IsZoomed(view->window()));
    EXPECT_EQ(rebuildRequests, 0);
}

TEST_F(Watcher, NoShellWithinTheWaitQuitsWithZero)
{
    start(olderTree(), 500ms);
    shell->command(kShellRestart, 0, 1);  // gone for good
    ASSERT_TRUE(pumpUntil([&] { return rebuildRequests == 1; }));
    const HWND waiting = rebuild();
    // Kept hidden while there is no shell to put it in.
    EXPECT_FALSE(shownItself(waiting));
    ASSERT_TRUE(pumpUntil([&] { return quitCode.has_value(); }, 3000));
    EXPECT_EQ(*quitCode, 0);
}

}  // namespace
