#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "wallpaper/CoverageRule.h"

struct X11Atoms;

// What the backend knows of the other programs' windows: a mirror of the root window's children
// (the window managers' frames, or the clients themselves without a reparenting manager), kept
// from the events of the root's substructure and of each client's properties. Events update it
// without asking the server, except when a window is mapped or a watched property changes; so a
// window dragged across the screen costs no round trip.
class TopLevelWindows {
public:
    TopLevelWindows(Display* display, const X11Atoms& atoms) : _display(display), _atoms(atoms) {}

    // Starts listening on the root and reads the windows there now.
    void start();

    // Takes an event; true when what the windows cover may have changed.
    bool handle(const XEvent& event);

    // The windows as the coverage rule takes them. The wallpaper's own are override-redirect and
    // hold no managed client, so they are never among them.
    void coverageWindows(std::vector<coverage::WindowInfo>& windows) const;

    // A mapped desktop window (_NET_WM_WINDOW_TYPE_DESKTOP) of a managed client: another
    // program draws this desktop. Its program's name (WM_CLASS) in program when asked for, or
    // the window's id.
    bool foreignDesktop(std::string* program = nullptr) const;

private:
    struct TopLevel {
        Window frame = None;   // the root's child
        Window client = None;  // the window the properties are read from
        coverage::ScreenRect rect;
        bool mapped = false;
        bool overrideRedirect = false;
        bool resolved = false;  // a client the window manager manages was found inside
        coverage::WindowState state = coverage::WindowState::Normal;
        bool desktopType = false;
        unsigned char alpha = 255;  // _NET_WM_WINDOW_OPACITY, for compositing managers
    };

    TopLevel* find(Window frame);
    TopLevel* findClient(Window client);
    void add(Window frame, const coverage::ScreenRect& rect, bool mapped, bool overrideRedirect);
    void addFromServer(Window frame);
    void remove(Window frame);
    void resolve(TopLevel& window);
    void readState(TopLevel& window);
    void readType(TopLevel& window);
    void readOpacity(TopLevel& window);
    // Whether the window is one of the programs' windows, or the server's alone (a menu).
    static bool counts(const TopLevel& window);

    Display* _display;
    const X11Atoms& _atoms;
    Window _root = None;
    std::vector<TopLevel> _windows;  // in no particular order: coverage is a union
};
