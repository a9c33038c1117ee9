// The mirror of the other programs' windows, and what it hands the coverage rule, against an X
// server of the test's own (Xvfb, no window manager): the test plays the other programs and their
// window manager. Each case is made before the mirror starts (read from the window tree) and
// after it (followed through the events alone).

// gtest first: Xlib's headers define None, which gtest declares as a type of its own.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "TopLevelWindows.h"
#include "X11Atoms.h"
#include "Xvfb.h"

namespace {

using coverage::ScreenRect;

// Two monitors side by side on a 1920 x 600 screen, as the x11 tier sets them up.
const std::vector<ScreenRect> kMonitors = {{0, 0, 800, 600}, {800, 0, 1920, 600}};

// One window of another program, described by what sets it apart.
struct Other {
    ScreenRect rect;
    std::vector<const char*> states;     // _NET_WM_STATE atoms
    bool mapped = true;
    bool overrideRedirect = false;
    bool iconic = false;                 // WM_STATE IconicState
    bool framed = false;                 // the client sits in a frame of a reparenting window manager
    unsigned long opacity = 0;           // _NET_WM_WINDOW_OPACITY; 0 for none
    const char* desktopOf = nullptr;     // a desktop window (_NET_WM_WINDOW_TYPE_DESKTOP) of this program

    explicit Other(const ScreenRect& r = ScreenRect{}) : rect(r) {}
    Other state(const char* atom) const { Other o = *this; o.states.push_back(atom); return o; }
    Other maximized() const { return state("_NET_WM_STATE_MAXIMIZED_VERT").state("_NET_WM_STATE_MAXIMIZED_HORZ"); }
    Other unmapped() const { Other o = *this; o.mapped = false; return o; }
    Other unmanaged() const { Other o = *this; o.overrideRedirect = true; return o; }
    Other minimised() const { Other o = *this; o.iconic = true; return o; }
    Other inFrame() const { Other o = *this; o.framed = true; return o; }
    Other withOpacity(unsigned long value) const { Other o = *this; o.opacity = value; return o; }
    Other desktopOfProgram(const char* program) const { Other o = *this; o.desktopOf = program; return o; }
};

struct Case {
    const char* name;
    std::vector<Other> windows;
    std::vector<bool> hidden;         // per monitor, as the coverage rule decides from the mirror
    const char* foreign = nullptr;    // the other desktop program found, if any
};

const ScreenRect kWholeLeft{0, 0, 800, 600};
const ScreenRect kWholeRight{800, 0, 1920, 600};
const ScreenRect kSmallRight{900, 100, 1100, 300};

const Case kCases[] = {
    {"Nothing", {}, {false, false}},
    {"NinetySixPercent", {Other({0, 0, 800, 576})}, {true, false}},
    {"NinetyPercent", {Other({0, 0, 800, 540})}, {false, false}},
    {"TwoWindowsTogether", {Other({800, 0, 1400, 600}), Other({1400, 0, 1920, 600})}, {false, true}},
    {"MaximizedSmall", {Other(kSmallRight).maximized()}, {false, true}},
    {"MaximizedOneWay", {Other(kSmallRight).state("_NET_WM_STATE_MAXIMIZED_VERT")}, {false, false}},
    {"FullScreenSmall", {Other(kSmallRight).state("_NET_WM_STATE_FULLSCREEN")}, {false, true}},
    {"Unmapped", {Other(kWholeLeft).unmapped()}, {false, false}},
    {"OverrideRedirect", {Other(kWholeLeft).unmanaged()}, {false, false}},
    {"Iconic", {Other(kWholeLeft).minimised()}, {false, false}},
    {"Hidden", {Other(kWholeLeft).state("_NET_WM_STATE_HIDDEN")}, {false, false}},
    {"HiddenMaximized", {Other(kWholeLeft).maximized().state("_NET_WM_STATE_HIDDEN")}, {false, false}},
    {"FramedMaximized", {Other(kSmallRight).maximized().inFrame()}, {false, true}},
    {"FramedIconic", {Other(kWholeRight).minimised().inFrame()}, {false, false}},
    // i3 frames its clients in override-redirect windows.
    {"OverrideRedirectFrame", {Other(kWholeLeft).inFrame().unmanaged()}, {true, false}},
    {"OverrideRedirectFrameMaximized", {Other(kSmallRight).maximized().inFrame().unmanaged()}, {false, true}},
    {"HalfTransparent", {Other(kWholeLeft).withOpacity(0x7fffffffUL)}, {false, false}},
    {"Opaque", {Other(kWholeLeft).withOpacity(0xffffffffUL)}, {true, false}},
    {"OtherDesktop", {Other(kWholeLeft).inFrame().desktopOfProgram("xfdesktop")}, {false, false}, "xfdesktop"},
    {"OtherDesktopUnmapped", {Other(kWholeLeft).inFrame().desktopOfProgram("xfdesktop").unmapped()}, {false, false}},
    // The wallpaper's own kind of window: override-redirect, typed as a desktop, no managed client.
    {"UnmanagedDesktop", {Other(kWholeLeft).unmanaged().desktopOfProgram("nimbo-wallpaper")}, {false, false}},
};

enum class Made { BeforeStart, AfterStart };

// For gtest's failure lines: the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// The other programs and their window manager, on a connection of their own.
class Desktop {
public:
    explicit Desktop(Display* display) : _display(display), _root(DefaultRootWindow(display)) { _atoms.intern(display); }

    struct Placed {
        Window frame = None;
        Window client = None;
    };

    // The window, at rect or (while it is being made) at a small placeholder.
    Placed create(const Other& other, const ScreenRect& rect)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = other.overrideRedirect;
        Placed made;
        made.frame = XCreateWindow(_display, _root, rect.left, rect.top, width(rect), height(rect), 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        made.client = made.frame;
        if (other.framed) {
            made.client = XCreateSimpleWindow(_display, made.frame, 0, 0, width(rect), height(rect), 0, 0, 0);
            XMapWindow(_display, made.client);
        }
        return made;
    }

    // What the window manager and the program say about the window.
    void describe(const Other& other, const Placed& made)
    {
        if (other.framed || other.iconic) {
            const long state[] = {other.iconic ? 3L : 1L, None};
            XChangeProperty(_display, made.client, _atoms.wmState, _atoms.wmState, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(state), 2);
        }
        std::vector<Atom> states;
        for (const char* name : other.states)
            states.push_back(XInternAtom(_display, name, False));
        if (!states.empty())
            XChangeProperty(_display, made.client, _atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
        if (other.opacity) {
            const long opacity = static_cast<long>(other.opacity);
            XChangeProperty(_display, made.client, _atoms.netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&opacity), 1);
        }
        if (other.desktopOf) {
            XChangeProperty(_display, made.client, _atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&_atoms.netWmWindowTypeDesktop), 1);
            XClassHint hint{const_cast<char*>(other.desktopOf), const_cast<char*>("Desktop")};
            XSetClassHint(_display, made.client, &hint);
        }
    }

    // A window manager lists the clients it has taken on.
    void listClients(const std::vector<Window>& clients)
    {
        XChangeProperty(_display, _root, _atoms.netClientList, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(clients.data()), static_cast<int>(clients.size()));
    }

    static unsigned width(const ScreenRect& r) { return static_cast<unsigned>(r.right - r.left); }
    static unsigned height(const ScreenRect& r) { return static_cast<unsigned>(r.bottom - r.top); }

private:
    Display* _display;
    Window _root;
    X11Atoms _atoms;
};

class TopLevelWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(_server.name().empty()) << "Xvfb did not start";
        _others = XOpenDisplay(_server.name().c_str());
        _display = XOpenDisplay(_server.name().c_str());
        ASSERT_TRUE(_others && _display);
        ASSERT_TRUE(_atoms.intern(_display));
        _desktop = std::make_unique<Desktop>(_others);
        _mirror = std::make_unique<TopLevelWindows>(_display, _atoms);
    }
    void TearDown() override
    {
        _mirror.reset();
        if (_display)
            XCloseDisplay(_display);
        if (_others)
            XCloseDisplay(_others);
    }

    // Everything the others did has reached the mirror.
    void settle()
    {
        XSync(_others, False);
        XSync(_display, False);
        while (XPending(_display)) {
            XEvent event;
            XNextEvent(_display, &event);
            _mirror->handle(event);
        }
    }

    std::vector<bool> hidden() const
    {
        std::vector<coverage::WindowInfo> windows;
        _mirror->coverageWindows(windows);
        return coverage::hiddenMonitors(kMonitors, windows, false);
    }

    Xvfb _server;
    Display* _others = nullptr;
    Display* _display = nullptr;
    X11Atoms _atoms;
    std::unique_ptr<Desktop> _desktop;
    std::unique_ptr<TopLevelWindows> _mirror;
};

class CoverageCase : public TopLevelWindowsTest, public ::testing::WithParamInterface<std::tuple<Case, Made>> {};

TEST_P(CoverageCase, MirrorTellsTheRuleWhatCovers)
{
    const Case& c = std::get<0>(GetParam());
    const Made when = std::get<1>(GetParam());
    const ScreenRect placeholder{5, 5, 15, 15};
    std::vector<Desktop::Placed> made;
    std::vector<Window> clients;

    if (when == Made::AfterStart) {
        _mirror->start();
        settle();
    }
    for (const Other& other : c.windows) {
        // Made after the start, a window comes small and bare and is described once shown, as a
        // program maps first and is then maximized or minimised.
        const Desktop::Placed m = _desktop->create(other, when == Made::AfterStart ? placeholder : other.rect);
        made.push_back(m);
        if (when == Made::BeforeStart)
            _desktop->describe(other, m);
        XMapWindow(_others, m.frame);
        if (other.framed)
            clients.push_back(m.client);
    }
    if (when == Made::AfterStart) {
        settle();
        for (std::size_t i = 0; i < c.windows.size(); ++i) {
            const Other& other = c.windows[i];
            _desktop->describe(other, made[i]);
            XMoveResizeWindow(_others, made[i].frame, other.rect.left, other.rect.top, Desktop::width(other.rect),
                              Desktop::height(other.rect));
            if (other.framed)
                XResizeWindow(_others, made[i].client, Desktop::width(other.rect), Desktop::height(other.rect));
        }
    }
    _desktop->listClients(clients);
    for (std::size_t i = 0; i < c.windows.size(); ++i) {
        if (!c.windows[i].mapped)
            XUnmapWindow(_others, made[i].frame);
    }
    if (when == Made::BeforeStart) {
        XSync(_others, False);
        _mirror->start();
    }
    settle();

    EXPECT_EQ(hidden(), c.hidden);
    std::string program;
    EXPECT_EQ(_mirror->foreignDesktop(&program), c.foreign != nullptr);
    EXPECT_EQ(_mirror->foreignDesktop(), c.foreign != nullptr);
    if (c.foreign) {
        EXPECT_EQ(program, c.foreign);
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, Made>>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Made::BeforeStart ? "_BeforeStart" : "_AfterStart");
}

INSTANTIATE_TEST_SUITE_P(Mirror, CoverageCase,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Made::BeforeStart, Made::AfterStart)),
                         caseName);

// A covering window stops covering in each of the ways a window can go.
enum class Goes { Destroyed, Unmapped, MovedAway, Minimised, Reparented };

class UncoverCase : public TopLevelWindowsTest, public ::testing::WithParamInterface<Goes> {};

TEST_P(UncoverCase, MonitorIsSeenAgain)
{
    _mirror->start();
    const Other cover(kWholeLeft);
    const Desktop::Placed m = _desktop->create(cover, cover.rect);
    XMapWindow(_others, m.frame);
    settle();
    ASSERT_EQ(hidden(), (std::vector<bool>{true, false}));

    switch (GetParam()) {
    case Goes::Destroyed:
        XDestroyWindow(_others, m.frame);
        break;
    case Goes::Unmapped:
        XUnmapWindow(_others, m.frame);
        break;
    case Goes::MovedAway:
        XMoveWindow(_others, m.frame, 1000, 500);
        break;
    case Goes::Minimised:
        _desktop->describe(Other(kWholeLeft).minimised(), m);
        break;
    case Goes::Reparented: {
        const Desktop::Placed small = _desktop->create(Other(), ScreenRect{0, 0, 100, 100});
        XMapWindow(_others, small.frame);
        XReparentWindow(_others, m.frame, small.frame, 0, 0);
        break;
    }
    }
    settle();
    EXPECT_EQ(hidden(), (std::vector<bool>{false, false}));
}

std::string goesName(const ::testing::TestParamInfo<Goes>& info)
{
    static const char* const names[] = {"Destroyed", "Unmapped", "MovedAway", "Minimised", "Reparented"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Mirror, UncoverCase,
                         ::testing::Values(Goes::Destroyed, Goes::Unmapped, Goes::MovedAway, Goes::Minimised,
                                           Goes::Reparented),
                         goesName);

} // namespace
