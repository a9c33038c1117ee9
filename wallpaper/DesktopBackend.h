#pragma once

// A desktop that nimbo-wallpaper can live on (Wayland with layer-shell, an X11 window manager
// without a desktop of its own): one class per backend, in its own folder, behind this seam.
//
// The backend makes a cocos2d::GLView for each monitor (its makeCurrent and swapBuffers draw into
// that monitor) and reports into the session what it learns: monitors added, resized, paused for
// a reason and resumed, gone. The session does the rest: what each monitor shows, when it is due,
// the control protocol's answers. The program's loop (posix/) runs, on every pass:
//
//     session.drawDueMonitors(now);
//     backend.prepareWait();                      // false: the connection is lost
//     wait until fd() is readable, the control socket has work, a signal comes, or
//          session.microsecondsUntilDue(now) runs out;
//     backend.dispatch(fdWasReadable);            // false: the connection is lost
//     serve the control socket.
//
// A backend never touches the Director; it reaches the engine only through its views and the
// session.

#include <memory>
#include <string>

class WallpaperSession;

class DesktopBackend {
public:
    enum class Connect {
        Connected,   // its monitors are reported
        Unsuitable,  // this desktop is not for this backend (no layer-shell): the next row may be
        Failed,      // it is, but the wallpaper cannot start here (another program's desktop)
    };

    virtual ~DesktopBackend() = default;

    // Connects to the desktop named by the row's display variable, makes a view per monitor and
    // reports each to the session. Unsuitable is decided before any monitor is reported. Anything
    // but Connected comes with a one-line reason in error, for standard error as it stands.
    virtual Connect connect(WallpaperSession& session, std::string& error) = 0;
    // Readable when the desktop has sent something.
    virtual int fd() const = 0;
    // Before the loop sleeps: sends what is queued and handles what was already read, so that
    // the wait cannot sleep on events sitting in a queue. False when the connection is lost.
    virtual bool prepareWait() = 0;
    // After the wait: reads what came (when readable) and handles it, reporting to the session.
    // False when the connection is lost.
    virtual bool dispatch(bool readable) = 0;
};

// A row of the Linux backend table (posix/DesktopBackends.cpp), as GLFW keeps its platforms:
// chosen at start, in the table's order, by the first whose display variable is set and whose
// connect is not Unsuitable, or by --backend NAME. Adding a backend is a row, its folder, and one
// line of CMake.
struct DesktopBackendRow {
    const char* name;             // what --backend takes: "wayland", "x11"
    const char* displayVariable;  // names the display, and so the control socket: "WAYLAND_DISPLAY", "DISPLAY"
    const char* server;           // what a lost connection was to: "the Wayland compositor", "the X server"
    std::unique_ptr<DesktopBackend> (*create)();  // makes no connection yet
};
