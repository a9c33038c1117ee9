// The host search of DesktopEmbedder's constructor against shell windows that
// a thread of the test makes, one layout per case.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FakeShell.h"
#include "TestWindows.h"
#include "win32/DesktopEmbedder.h"

namespace {

enum class Expect { TopLevel, OnlyHost, LaterHost, ProgramManager };

struct HostCase {
    const char* name;
    ShellLayout layout;
    Expect parent;
    int messages;  // 0x052C (wParam 0) that reach the shell
};

// Names instead of gtest's byte dump in test listings.
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }

using K = WorkerKind;

const HostCase kHostCases[] = {
    {"HostAtStart", {true, {K::Host}, 0}, Expect::OnlyHost, 0},
    {"HostAfterFirstMessage", {true, {}, 1}, Expect::OnlyHost, 1},
    {"HostAfterFourthMessage", {true, {}, 4}, Expect::OnlyHost, 4},
    // The fifth message is the last step: nothing looks again after it.
    {"HostAfterFifthMessageIsTooLate", {true, {}, 5}, Expect::TopLevel, 5},
    // Windows are listed newest first, so this is met as host, other, host,
    // ownerless: the later host is neither the newest nor the last worker.
    {"TwoHostsLaterWins", {true, {K::NoOwner, K::Host, K::OtherOwner, K::Host}, 0}, Expect::LaterHost, 0},
    {"WorkersOfOtherOwnersNeverChosen", {true, {K::OtherOwner, K::NoOwner}, 0}, Expect::TopLevel, 5},
    {"NoHostEver", {true, {}, 0}, Expect::TopLevel, 5},
    // GetParent of an ownerless worker is null, and so is the missing
    // program manager: that must not count as a match.
    {"NoProgramManager", {false, {K::NoOwner}, 0}, Expect::TopLevel, 0},
    // The newer tree has no top-level worker: all five attempts run, then the
    // view goes into the program manager, below its icon view.
    {"NewerTree", {true, {}, 0, true}, Expect::ProgramManager, 5},
    {"NewerTreeWithoutWorkerChild", {true, {}, 0, true, false}, Expect::ProgramManager, 5},
};

// The top-level "WorkerW" windows in the order FindWindowExA lists them.
std::vector<HWND> workersInEnumerationOrder()
{
    std::vector<HWND> order;
    for (HWND w = FindWindowExA(nullptr, nullptr, "WorkerW", nullptr); w;
         w = FindWindowExA(nullptr, w, "WorkerW", nullptr)) {
        order.push_back(w);
    }
    return order;
}

class HostSearch : public ::testing::TestWithParam<HostCase> {
protected:
    void TearDown() override { removeTrayHook(); }
};

TEST_P(HostSearch, ParentsTheViewAndAsksTheShell)
{
    const HostCase& c = GetParam();
    ASSERT_EQ(FindWindowExA(nullptr, nullptr, "WorkerW", nullptr), nullptr) << "a WorkerW is left from elsewhere";
    ShellThread shellThread(c.layout);
    FakeShell& shell = shellThread.shell();
    {
        TestView view;
        const LONG_PTR styleBefore = GetWindowLongPtrW(view.window(), GWL_STYLE);

        DesktopEmbedder embedder(view.window());

        EXPECT_EQ(embedder.viewWindow, view.window());
        std::optional<HWND> expected;
        const std::vector<HWND> hosts = shell.hosts();
        if (c.parent == Expect::OnlyHost) {
            ASSERT_EQ(hosts.size(), 1u);
            expected = hosts[0];
        } else if (c.parent == Expect::LaterHost) {
            // The shell's two hosts, ordered as the search meets them.
            std::vector<HWND> met;
            for (HWND w : workersInEnumerationOrder())
                if (w == hosts[0] || w == hosts[1]) met.push_back(w);
            ASSERT_EQ(met.size(), 2u);
            ASSERT_NE(met[1], workersInEnumerationOrder().back()) << "layout should end with a non-host";
            expected = met[1];
        }
        // In the older tree the view keeps WS_POPUP, so GetParent would give its owner.
        const HWND parent = GetAncestor(view.window(), GA_PARENT);
        const LONG_PTR style = GetWindowLongPtrW(view.window(), GWL_STYLE);
        const bool layered = (GetWindowLongPtrW(view.window(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        if (c.parent == Expect::ProgramManager) {
            EXPECT_EQ(parent, shell.progman());
            // Right below the icon view, and above the shell's own worker child.
            EXPECT_EQ(GetWindow(shell.iconView(), GW_HWNDNEXT), view.window());
            EXPECT_EQ(GetWindow(view.window(), GW_HWNDNEXT), shell.childWorker());
            EXPECT_TRUE(layered) << "a child of the composed program manager shows only when layered";
            // A true child, which nothing can activate and so lift over the icons.
            EXPECT_EQ(style & (WS_CHILD | WS_POPUP), WS_CHILD);
            EXPECT_EQ(style & ~(WS_CHILD | WS_POPUP), styleBefore & ~(WS_CHILD | WS_POPUP));
            EXPECT_EQ(embedder.hostWindow, shell.progman());
            EXPECT_TRUE(embedder.hostHoldsView());
        } else {
            EXPECT_EQ(parent, expected ? *expected : GetDesktopWindow());
            EXPECT_FALSE(layered) << "only the newer tree changes the view's extended style";
            EXPECT_EQ(style, styleBefore) << "the older tree re-parents the view and nothing else";
            EXPECT_EQ(embedder.hostHoldsView(), expected.has_value());
        }

        const std::vector<ShellMessage> asked(c.messages, ShellMessage{0, 0});
        EXPECT_EQ(shell.received(), asked);
        EXPECT_NE(trayHook, nullptr);
        // The view goes before the shell: destroying the host would take it along.
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostSearch, ::testing::ValuesIn(kHostCases),
                         [](const ::testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

}  // namespace
