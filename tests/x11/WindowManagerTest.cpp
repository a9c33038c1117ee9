// Which window manager runs, as EWMH's check window tells it, and which managers would paint the
// wallpaper's override-redirect windows over the desktop.

// gtest first: Xlib's headers define None, which gtest declares as a type of its own.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "WindowManager.h"
#include "X11Atoms.h"
#include "Xvfb.h"

namespace {

class WindowManagerName : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(_server.name().empty()) << "Xvfb did not start";
        _display = XOpenDisplay(_server.name().c_str());
        ASSERT_TRUE(_display);
        ASSERT_TRUE(_atoms.intern(_display));
    }
    void TearDown() override
    {
        if (_display)
            XCloseDisplay(_display);
    }

    void pointAt(Window window, Window check)
    {
        XChangeProperty(_display, window, _atoms.netSupportingWmCheck, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    }
    // A check window as a manager makes it: it names itself, and says the manager's name.
    Window checkWindow(const char* name)
    {
        const Window check = XCreateSimpleWindow(_display, DefaultRootWindow(_display), -100, -100, 1, 1, 0, 0, 0);
        pointAt(check, check);
        XChangeProperty(_display, check, _atoms.netWmName, _atoms.utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name), static_cast<int>(std::strlen(name)));
        return check;
    }

    Xvfb _server;
    Display* _display = nullptr;
    X11Atoms _atoms;
};

TEST_F(WindowManagerName, NoneWithoutACheckWindow)
{
    EXPECT_EQ(windowManagerName(_display, _atoms), "");
}

TEST_F(WindowManagerName, ReadFromTheCheckWindowTheRootNames)
{
    pointAt(DefaultRootWindow(_display), checkWindow("GNOME Shell"));
    EXPECT_EQ(windowManagerName(_display, _atoms), "GNOME Shell");
}

TEST_F(WindowManagerName, NoneWhenTheCheckWindowDoesNotNameItself)
{
    // What a manager that has gone leaves: the root's property, and a window that is not its check.
    const Window stale = checkWindow("Openbox");
    pointAt(stale, DefaultRootWindow(_display));
    pointAt(DefaultRootWindow(_display), stale);
    EXPECT_EQ(windowManagerName(_display, _atoms), "");
}

struct ManagerCase {
    const char* name;
    bool paintsOnTop;
};

class UnmanagedOnTop : public ::testing::TestWithParam<ManagerCase> {};

TEST_P(UnmanagedOnTop, MutterAndItsForksOnly)
{
    EXPECT_EQ(paintsUnmanagedWindowsOnTop(GetParam().name), GetParam().paintsOnTop) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Managers, UnmanagedOnTop,
                         ::testing::Values(ManagerCase{"GNOME Shell", true}, ManagerCase{"Mutter", true},
                                           ManagerCase{"Mutter (Muffin)", true}, ManagerCase{"Mutter(Budgie)", true},
                                           ManagerCase{"Openbox", false}, ManagerCase{"i3", false},
                                           ManagerCase{"awesome", false}, ManagerCase{"bspwm", false},
                                           ManagerCase{"Fluxbox", false}, ManagerCase{"herbstluftwm", false},
                                           ManagerCase{"Xfwm4", false}, ManagerCase{"", false}));

} // namespace
