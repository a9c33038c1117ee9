// The desktop side's portable decisions: which layout holds the view, and what
// to do while the shell goes away and comes back.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "win32/HostLayout.h"
#include "win32/ShellRecovery.h"

namespace {

// --- layouts -----------------------------------------------------------------

struct LayoutCase {
    const char* name;
    ShellTree tree;
    HostLayout expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Fields: program manager, top-level wallpaper worker, icon view inside the program manager.
const LayoutCase kLayoutCases[] = {
    {"OlderTree", {true, true, false}, HostLayout::WallpaperWorker},
    {"NewerTree", {true, false, true}, HostLayout::ProgramManager},
    // A worker whose parent is the program manager is the older tree's host
    // even if an icon view sits in the program manager as well.
    {"WorkerWinsOverIconView", {true, true, true}, HostLayout::WallpaperWorker},
    {"ProgramManagerAloneIsNoHost", {true, false, false}, HostLayout::None},
    {"NoProgramManager", {false, false, false}, HostLayout::None},
    // Without a program manager nothing found can belong to it.
    {"NoProgramManagerButStrayFinds", {false, true, true}, HostLayout::None},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, ChosenFromTheTree) {
    EXPECT_EQ(chooseHostLayout(GetParam().tree), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Trees, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// --- restarts ----------------------------------------------------------------

using Clock = ShellRecovery::Clock;
using std::chrono::milliseconds;

constexpr milliseconds kWait{30000};

ShellObservation seen(bool view, bool host, bool shell) {
    ShellObservation o;
    o.viewAlive = view;
    o.hostAlive = host;
    o.shellPresent = shell;
    return o;
}

const ShellObservation kAllWell = seen(true, true, true);
const ShellObservation kShellGone = seen(false, false, false);   // the view went with its host
const ShellObservation kShellBack = seen(true, false, true);     // the view made again, not yet placed

std::string stepsOf(const RecoverySteps& s) {
    std::string out;
    if (s.rebuildView) out += "rebuild ";
    if (s.embed) out += "embed ";
    if (s.addIcon) out += "icon ";
    if (s.exit) out += "exit ";
    return out.empty() ? "none" : out;
}

class Recovery : public ::testing::Test {
protected:
    Recovery() : recovery(kWait) { recovery.placed(true); }
    Clock::time_point at(int ms) const { return start + milliseconds(ms); }

    ShellRecovery recovery;
    const Clock::time_point start = Clock::now();
};

TEST_F(Recovery, RestartRebuildsThenEmbedsAndAddsTheIcon) {
    EXPECT_EQ(stepsOf(recovery.check(kAllWell, at(0))), "none");
    // The host went, and the view with it: a view at once, even without a shell.
    EXPECT_EQ(stepsOf(recovery.check(kShellGone, at(250))), "rebuild icon ");
    EXPECT_TRUE(recovery.lost());
    // The new view waits, hidden, for the shell.
    EXPECT_EQ(stepsOf(recovery.check(seen(true, false, false), at(500))), "none");
    EXPECT_EQ(stepsOf(recovery.taskbarCreated(kShellBack, at(1500))), "embed icon ");
    recovery.placed(true);
    EXPECT_FALSE(recovery.lost());
    EXPECT_EQ(stepsOf(recovery.check(kAllWell, at(1750))), "none");
}

// A broadcast that never comes (or came before we looked): a program manager
// that has stood for a second is searched anyway, not one still starting up.
TEST_F(Recovery, ShellBackWithoutABroadcastIsSearchedOnceSettled) {
    recovery.check(kShellGone, at(0));
    EXPECT_EQ(stepsOf(recovery.check(kShellBack, at(1000))), "none");
    EXPECT_EQ(stepsOf(recovery.check(kShellBack, at(1999))), "none");
    EXPECT_EQ(stepsOf(recovery.check(kShellBack, at(2000))), "embed icon ");
}

TEST_F(Recovery, ManyRestartsInARow) {
    for (int round = 0; round < 4; ++round) {
        const int t = round * 2000;
        EXPECT_EQ(stepsOf(recovery.check(kShellGone, at(t))), "rebuild icon ") << round;
        EXPECT_EQ(stepsOf(recovery.taskbarCreated(kShellBack, at(t + 1000))), "embed icon ") << round;
        recovery.placed(true);
        EXPECT_EQ(stepsOf(recovery.check(kAllWell, at(t + 1250))), "none") << round;
    }
}

TEST_F(Recovery, TaskbarCreatedWithTheSameShellOnlyAddsTheIcon) {
    // After a DPI change: the view and its host are still there.
    EXPECT_EQ(stepsOf(recovery.taskbarCreated(kAllWell, at(100))), "icon ");
    EXPECT_FALSE(recovery.lost());
}

TEST_F(Recovery, BroadcastBeforeTheLossWasSeenStillRecovers) {
    // The shell came back between two checks: the broadcast finds the view gone.
    EXPECT_EQ(stepsOf(recovery.taskbarCreated(seen(false, false, true), at(100))), "rebuild embed icon ");
}

TEST_F(Recovery, NoShellWithinTheWaitEnds) {
    recovery.check(kShellGone, at(0));
    const ShellObservation waiting = seen(true, false, false);
    EXPECT_EQ(stepsOf(recovery.check(waiting, at(29999))), "none");
    EXPECT_EQ(stepsOf(recovery.check(waiting, at(30000))), "exit ");
    // A view still missing then makes no difference: the process ends.
    EXPECT_EQ(stepsOf(recovery.check(kShellGone, at(31000))), "exit ");
}

TEST_F(Recovery, ShellBackWithoutAKnownLayoutLeavesTheViewTopLevel) {
    recovery.check(kShellGone, at(0));
    EXPECT_EQ(stepsOf(recovery.taskbarCreated(kShellBack, at(1000))), "embed icon ");
    recovery.placed(false);
    EXPECT_FALSE(recovery.lost());
    // Top-level now, as at a start without a host: no more searching, no exit.
    EXPECT_EQ(stepsOf(recovery.check(seen(true, false, true), at(40000))), "none");
    // A later taskbar tries the shell's host again.
    EXPECT_EQ(stepsOf(recovery.taskbarCreated(seen(true, false, true), at(41000))), "embed icon ");
}

TEST(RecoveryWithoutHost, TopLevelFromTheStartIsNeverLost) {
    ShellRecovery recovery(kWait);
    recovery.placed(false);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(stepsOf(recovery.check(seen(true, false, false), t0 + milliseconds(60000))), "none");
    // A shell that starts after us gets the view on its first broadcast.
    EXPECT_EQ(stepsOf(recovery.taskbarCreated(seen(true, false, true), t0 + milliseconds(61000))), "embed icon ");
    // A top-level view that someone destroyed is made again and stays top-level.
    EXPECT_EQ(stepsOf(recovery.check(seen(false, false, false), t0 + milliseconds(62000))), "rebuild icon ");
}

}  // namespace
