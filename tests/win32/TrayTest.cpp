// The tray icon, the hook that hears it and the menu it opens, on the test's
// main thread as in the program: the menu's modal loop runs inside the
// SendMessage that delivers the tray callback, and a MenuDriver on another
// thread works the menu meanwhile.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FakeShell.h"
#include "MenuDriver.h"
#include "RecordingCatalogue.h"
#include "TestWindows.h"
#include "win32/DesktopEmbedder.h"
#include "win32/TrayMenu.h"

namespace {

constexpr UINT kTrayCallback = WM_USER + 1;

class Tray : public ::testing::Test {
protected:
    void SetUp() override {
        selectedWallpapers.clear();
        userWallpapers.clear();
        userWallpaperListings = 0;
        selectedUserWallpapers.clear();
        embedder = std::make_unique<DesktopEmbedder>(view.window());
        ASSERT_NE(trayHook, nullptr);
        drainQueue(view.window());
    }
    void TearDown() override {
        removeTrayHook();
        drainQueue(view.window());
    }

    // The shell's callback for a tray event, as Explorer sends it: lParam is
    // the mouse message itself.
    void trayEvent(LPARAM mouseMessage, UINT message = kTrayCallback) {
        SendMessageW(view.window(), message, 0, mouseMessage);
    }

    // Opens the menu with a right-button release and lets the plan work it.
    OpenedMenu openMenu(MenuDriver::Plan plan) {
        MenuDriver driver(std::move(plan));
        trayEvent(WM_RBUTTONUP);
        return driver.finish();
    }

    TestView view;
    std::unique_ptr<DesktopEmbedder> embedder;
};

// --- the icon ----------------------------------------------------------------

TEST_F(Tray, IconRecordAddAndDelete) {
    const int iconsBefore = wineTrayIconCount();
    ASSERT_TRUE(embedder->addTrayIcon());

    NOTIFYICONDATAW expected;
    std::memset(&expected, 0, sizeof expected);
    expected.cbSize = 976;
    expected.hWnd = view.window();
    expected.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    expected.uCallbackMessage = 1025;
    expected.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(104));
    std::wcscpy(expected.szTip, L"Nimbo壁纸");
    ASSERT_NE(expected.hIcon, nullptr) << "the test program carries icon 104";
    EXPECT_EQ(trayIconData.hIcon, expected.hIcon);
    EXPECT_STREQ(trayIconData.szTip, L"Nimbo壁纸");
    // Every other byte, the rest of szTip and the balloon fields included, is zero.
    EXPECT_EQ(std::memcmp(&trayIconData, &expected, sizeof expected), 0);
    EXPECT_EQ(wineTrayIconCount(), iconsBefore + 1);

    EXPECT_TRUE(embedder->removeTrayIcon());
    EXPECT_EQ(wineTrayIconCount(), iconsBefore);
    EXPECT_FALSE(embedder->removeTrayIcon()) << "the first delete left the icon behind";
}

// --- the hook: which events open the menu --------------------------------------

struct QuietEvent {
    const char* name;
    UINT message;
    LPARAM lParam;
};

void PrintTo(const QuietEvent& e, std::ostream* os) { *os << e.name; }

const QuietEvent kQuietEvents[] = {
    {"LeftRelease", kTrayCallback, WM_LBUTTONUP},
    {"LeftDoubleClick", kTrayCallback, WM_LBUTTONDBLCLK},
    {"RightPress", kTrayCallback, WM_RBUTTONDOWN},
    {"MouseMove", kTrayCallback, WM_MOUSEMOVE},
    // The version-4 form packs the icon id into the high word; we never ask for it.
    {"RightReleaseWithIconIdAbove", kTrayCallback, static_cast<LPARAM>(MAKELONG(WM_RBUTTONUP, 1))},
    {"RightReleaseOnOtherMessage", kTrayCallback + 1, WM_RBUTTONUP},
};

class TrayQuietEvent : public Tray, public ::testing::WithParamInterface<QuietEvent> {};

TEST_P(TrayQuietEvent, OpensNothing) {
    // Had it opened a menu, the send would block until the driver dismissed it.
    const OpenedMenu menu = [&] {
        MenuDriver driver(dismissMenu());
        trayEvent(GetParam().lParam, GetParam().message);
        return driver.finish();
    }();
    EXPECT_FALSE(menu.seen);
    EXPECT_EQ(drainQueue(view.window()).nullsToView, 0);
    EXPECT_TRUE(selectedWallpapers.empty());
}

INSTANTIATE_TEST_SUITE_P(Events, TrayQuietEvent, ::testing::ValuesIn(kQuietEvents),
                         [](const ::testing::TestParamInfo<QuietEvent>& info) { return std::string(info.param.name); });

TEST_F(Tray, HookIgnoresCodesOtherThanAction) {
    CWPSTRUCT call = {};
    call.message = kTrayCallback;
    call.lParam = WM_RBUTTONUP;
    call.hwnd = view.window();
    MenuDriver driver(dismissMenu());
    trayHookProc(-1, 0, reinterpret_cast<LPARAM>(&call));
    EXPECT_FALSE(driver.finish().seen);
}

// The hook belongs to the view's thread, not to whichever thread made the
// embedder, and to no other thread.
TEST(TrayHookThread, FollowsTheViewsThread) {
    std::promise<HWND> viewMade;
    std::promise<void> sendNow;
    std::atomic<bool> seenOnViewThread{false};
    std::thread viewThread([&] {
        TestView view;
        viewMade.set_value(view.window());
        sendNow.get_future().wait();
        // Wine caches which hooks a thread has and refreshes the cache when
        // the thread takes a message from the server; the program installs
        // its hook from the view's own thread and never meets this.
        MSG msg;
        PostMessageW(view.window(), WM_NULL, 0, 0);
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        MenuDriver driver(dismissMenu());
        SendMessageW(view.window(), kTrayCallback, 0, WM_RBUTTONUP);
        seenOnViewThread = driver.finish().seen;
    });
    DesktopEmbedder embedder(viewMade.get_future().get());

    TestView here;
    MenuDriver driver(dismissMenu());
    SendMessageW(here.window(), kTrayCallback, 0, WM_RBUTTONUP);
    EXPECT_FALSE(driver.finish().seen) << "the hook reaches the embedder's thread";

    sendNow.set_value();
    viewThread.join();
    EXPECT_TRUE(seenOnViewThread) << "no hook on the view's thread";
    removeTrayHook();
}

// --- the menu ----------------------------------------------------------------

TEST_F(Tray, RightReleaseShowsTheMenuTable) {
    const OpenedMenu menu = openMenu(dismissMenu());
    ASSERT_TRUE(menu.seen);

    struct Row {
        std::wstring label;
        UINT id;
    };
    const std::vector<std::pair<std::wstring, std::vector<Row>>> expected = {
        {L"&云朵", {{L"&青铜云", 1000}, {L"&白银云", 1001}, {L"&钻石云", 1002}, {L"&王者云", 1003}}},
        {L"&气泡", {{L"&单色气泡", 1004}, {L"&绚彩气泡", 1005}}},
        {L"&集合", {{L"&曼德勃罗", 1006}, {L"&朱利亚1", 1007}, {L"&朱利亚2", 1008}}},
    };
    ASSERT_EQ(menu.entries.size(), 5u);
    for (size_t s = 0; s < expected.size(); ++s) {
        const MenuEntry& sub = menu.entries[s];
        EXPECT_TRUE(sub.isSubmenu);
        EXPECT_EQ(sub.label, expected[s].first);
        ASSERT_EQ(sub.items.size(), expected[s].second.size()) << s;
        for (size_t i = 0; i < sub.items.size(); ++i) {
            EXPECT_EQ(sub.items[i].label, expected[s].second[i].label);
            EXPECT_EQ(sub.items[i].id, expected[s].second[i].id);
            // Plain text items: no check mark, not greyed, not default.
            EXPECT_EQ(sub.items[i].type, static_cast<UINT>(MFT_STRING));
            EXPECT_EQ(sub.items[i].state, 0u) << sub.items[i].id;
        }
    }
    EXPECT_NE(menu.entries[3].type & MFT_SEPARATOR, 0u);
    EXPECT_EQ(menu.entries[4].label, L"&退出");
    EXPECT_EQ(menu.entries[4].id, 1010u);
    EXPECT_FALSE(menu.entries[4].isSubmenu);
}

// The user's own wallpapers: a fourth submenu after the three, in the order of their list, ids
// from 1100, a refused one greyed; the tray's own menu stays as it is around it.
UserWallpaper mine(const std::string& name, bool refused = false) {
    UserWallpaper w;
    w.name = name;
    w.path = "C:/game/Resources/Shaders/" + name + ".glsl";
    w.refused = refused;
    return w;
}

TEST_F(Tray, TheUsersWallpapersAreAFourthSubmenuWithIdsFrom1100) {
    userWallpapers = {mine("Aurora"), mine("B&W"), mine("Broken", true), mine("极光")};
    const OpenedMenu menu = openMenu(dismissMenu());
    ASSERT_TRUE(menu.seen);
    ASSERT_EQ(menu.entries.size(), 6u);
    EXPECT_EQ(menu.entries[2].label, L"&集合");
    const MenuEntry& sub = menu.entries[3];
    EXPECT_TRUE(sub.isSubmenu);
    EXPECT_EQ(sub.label, L"我的壁纸");
    const struct {
        std::wstring label;
        UINT id;
        bool greyed;
    } expected[] = {
        {L"Aurora", 1100, false}, {L"B&&W", 1101, false}, {L"Broken", 1102, true}, {L"极光", 1103, false},
    };
    ASSERT_EQ(sub.items.size(), std::size(expected));
    for (size_t i = 0; i < sub.items.size(); ++i) {
        EXPECT_EQ(sub.items[i].label, expected[i].label);
        EXPECT_EQ(sub.items[i].id, expected[i].id);
        EXPECT_EQ((sub.items[i].state & MF_GRAYED) != 0, expected[i].greyed) << i;
    }
    EXPECT_NE(menu.entries[4].type & MFT_SEPARATOR, 0u);
    EXPECT_EQ(menu.entries[5].id, 1010u);
}

TEST_F(Tray, TheListIsReadAgainForEveryMenuAndAChoiceShowsItsFile) {
    userWallpapers = {mine("Aurora")};
    ASSERT_TRUE(openMenu(dismissMenu()).seen);
    userWallpapers = {mine("Aurora"), mine("Coral")};
    ASSERT_TRUE(openMenu(chooseMenuEntry(L"Coral")).seen);
    EXPECT_EQ(userWallpaperListings, 2);
    EXPECT_EQ(selectedUserWallpapers, std::vector<std::string>{"C:/game/Resources/Shaders/Coral.glsl"});
    EXPECT_TRUE(selectedWallpapers.empty());
    EXPECT_EQ(drainQueue(view.window()).commandsLeft, 0);
    // The files are gone: so is the submenu, and the menu is the tray's own again.
    userWallpapers.clear();
    const OpenedMenu menu = openMenu(dismissMenu());
    EXPECT_EQ(menu.entries.size(), 5u);
}

struct Choice {
    const wchar_t* label;
    int32_t wallpaper;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << "wallpaper " << c.wallpaper; }

const Choice kChoices[] = {
    {L"&青铜云", 0}, {L"&白银云", 1}, {L"&钻石云", 2}, {L"&王者云", 3}, {L"&单色气泡", 4},
    {L"&绚彩气泡", 5}, {L"&曼德勃罗", 8}, {L"&朱利亚1", 6}, {L"&朱利亚2", 7},
};

class TrayChoice : public Tray, public ::testing::WithParamInterface<Choice> {};

TEST_P(TrayChoice, SelectsItsWallpaper) {
    ASSERT_TRUE(openMenu(chooseMenuEntry(GetParam().label)).seen);
    EXPECT_EQ(selectedWallpapers, std::vector<int32_t>{GetParam().wallpaper});
    const QueueContents left = drainQueue(view.window());
    EXPECT_EQ(left.commandsLeft, 0) << "the command must not reach the engine";
    EXPECT_EQ(left.nullsToView, 1);
    EXPECT_FALSE(left.quitCode);
}

INSTANTIATE_TEST_SUITE_P(Items, TrayChoice, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<Choice>& info) {
                             return "Wallpaper" + std::to_string(info.param.wallpaper);
                         });

TEST_F(Tray, ChoosingTheRunningWallpaperSelectsItAgain) {
    openMenu(chooseMenuEntry(L"&单色气泡"));
    openMenu(chooseMenuEntry(L"&单色气泡"));
    EXPECT_EQ(selectedWallpapers, (std::vector<int32_t>{4, 4}));
}

TEST_F(Tray, DismissedMenuChangesNothingButStillPostsNull) {
    ASSERT_TRUE(openMenu(dismissMenu()).seen);
    EXPECT_TRUE(selectedWallpapers.empty());
    const QueueContents left = drainQueue(view.window());
    EXPECT_EQ(left.nullsToView, 1);
    EXPECT_FALSE(left.quitCode);
}

TEST_F(Tray, HundredMenusLeaveNoMenusBehind) {
    // Wine's GetGuiResources answers 0, so each menu's handles are checked too.
    const DWORD userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    for (int i = 0; i < 100; ++i) {
        const OpenedMenu menu = openMenu(dismissMenu());
        ASSERT_TRUE(menu.seen) << "menu " << i;
        ASSERT_EQ(menu.handles.size(), 4u);
        for (HMENU handle : menu.handles) ASSERT_FALSE(IsMenu(handle)) << "menu " << i << " left behind";
        drainQueue(view.window());
    }
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userObjects);
}

// --- what the command retrieval takes from the queue ----------------------------
// Messages are posted when the menu loop ends, so they wait in the queue when
// showTrayMenu looks for its command; the menu itself is dismissed.

struct Pending {
    const char* name;
    std::vector<std::pair<WPARAM, bool>> commands;  // wParam, lParam is a window
    std::vector<int32_t> selected;
    int commandsLeft;
    std::optional<int> quit;
};

void PrintTo(const Pending& p, std::ostream* os) { *os << p.name; }

const Pending kPending[] = {
    {"MenuCommand", {{1007, false}}, {6}, 0, {}},
    {"HighWordIgnored", {{MAKEWPARAM(1007, 1), false}}, {6}, 0, {}},
    {"UnusedIdentifier", {{1009, false}}, {}, 0, {}},
    // A control's notification is dropped, and nothing after it is looked at.
    {"ControlNotificationDropped", {{1007, true}, {1004, false}}, {}, 1, {}},
    {"OneCommandPerMenu", {{1004, false}, {1005, false}}, {4}, 1, {}},
    {"ExitWithoutShell", {{1010, false}}, {}, 0, 0},
};

class TrayPending : public Tray, public ::testing::WithParamInterface<Pending> {};

TEST_P(TrayPending, TakesOneMenuCommand) {
    const Pending& p = GetParam();
    view.onMenuClosed = [&p](HWND window) {
        for (const auto& [wParam, fromControl] : p.commands)
            PostMessageW(window, WM_COMMAND, wParam, fromControl ? reinterpret_cast<LPARAM>(window) : 0);
    };
    ASSERT_TRUE(openMenu(dismissMenu()).seen);
    EXPECT_EQ(selectedWallpapers, p.selected);
    const QueueContents left = drainQueue(view.window());
    EXPECT_EQ(left.commandsLeft, p.commandsLeft);
    EXPECT_EQ(left.quitCode, p.quit);
    EXPECT_EQ(left.nullsToView, 1);
}

INSTANTIATE_TEST_SUITE_P(Queue, TrayPending, ::testing::ValuesIn(kPending),
                         [](const ::testing::TestParamInfo<Pending>& info) { return std::string(info.param.name); });

// PeekMessageW hands out a pending quit whatever its filter: it must go back
// with its exit code, or the run loop would never end.
TEST_F(Tray, QuitArrivingAsTheMenuClosesIsPutBack) {
    struct Case {
        MenuDriver::Plan plan;
        std::vector<int32_t> selected;
    };
    const Case cases[] = {{dismissMenu(), {}}, {chooseMenuEntry(L"&朱利亚1"), {6}}};
    for (const Case& c : cases) {
        selectedWallpapers.clear();
        view.onMenuClosed = [](HWND) { PostQuitMessage(42); };
        ASSERT_TRUE(openMenu(c.plan).seen);
        EXPECT_EQ(selectedWallpapers, c.selected);
        const QueueContents left = drainQueue(view.window());
        EXPECT_EQ(left.quitCode, 42);
        EXPECT_EQ(left.nullsToView, 1);
    }
}

TEST_F(Tray, ExitTellsTheShellThenQuits) {
    ShellThread shellThread(ShellLayout{true, {}, 0});
    ASSERT_TRUE(openMenu(chooseMenuEntry(L"&退出")).seen);
    EXPECT_EQ(shellThread.shell().received(), (std::vector<ShellMessage>{{1, 0}}));
    EXPECT_TRUE(selectedWallpapers.empty());
    const QueueContents left = drainQueue(view.window());
    EXPECT_EQ(left.quitCode, 0);
    EXPECT_EQ(left.nullsToView, 1);
}

}  // namespace
