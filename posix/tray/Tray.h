#pragma once

// The program's icon in the desktop's tray, and its menu: a StatusNotifierItem with a DBusMenu
// on the session bus, the protocol that waybar, KDE's panel, XFCE's panel and swaybar host.
// Written on sd-bus alone, with no GUI toolkit.
//
// The item is registered by its object path under the connection's own unique name, so it needs
// no well-known bus name (a sandbox's bus policy allows that). Without a watcher, or after the
// watcher leaves, the tray waits in silence and registers again when one appears.
//
// One thread: the program's wait includes fd() for events() with timeoutUs(), and calls
// process() when it wakes; the tray costs nothing until the bus has something for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the menu shows. Labels mark their mnemonic with "&" ("&&" is a plain "&"), as a Windows
// menu does; the tray writes them in the bus protocol's own notation.
struct TrayMenu {
    struct Row {
        std::string label;
        int32_t wallpaper = -1;  // what choosing it shows on every monitor
    };
    struct Group {
        std::string label;
        std::vector<Row> rows;
    };
    std::string title;          // the item's title and tooltip
    std::string iconName;       // the icon theme's name for the icon, beside the drawn pixmaps; may be empty
    std::vector<Group> groups;  // one submenu each, in menu order; then a separator and exit
    std::string exitLabel;
    // The submenu of the user's own wallpapers, after the groups while there are any.
    std::string ownLabel;
};

// One of the user's own wallpapers as the menu lists it. The label is the plain name: its "&"
// and "_" are characters, not mnemonics.
struct TrayOwnRow {
    std::string label;
    bool enabled = true;  // false: it could not be shown and has not changed since
};

// What the menu's choices do. Called from inside process().
class TrayActions {
public:
    virtual ~TrayActions() = default;
    virtual void showOnEveryMonitor(int32_t wallpaper) = 0;
    // The user's own wallpapers, read now: asked each time a bar is about to show the menu and
    // after one of them is chosen, so a file saved a moment ago is there.
    virtual std::vector<TrayOwnRow> ownWallpapers() = 0;
    // Shows the one at this place of the latest ownWallpapers() on every monitor.
    virtual void showOwnOnEveryMonitor(std::size_t place) = 0;
    virtual void exit() = 0;
};

class StatusNotifierTray {
public:
    // Connects to the user's session bus and offers the item. Null when there is no session bus:
    // the program then goes on without a tray.
    static std::unique_ptr<StatusNotifierTray> open(TrayMenu menu, TrayActions& actions);
    // Sends what is still queued (the reply to an exit choice), then leaves the bus.
    ~StatusNotifierTray();
    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    // The connection's descriptor, or -1 once the bus is gone (the tray then stays silent).
    int fd() const;
    // What to wait for on fd(): POLLIN, with POLLOUT while output is queued.
    short events() const;
    // How long the wait may last before process() is due anyway (a call's time limit), or -1.
    long long timeoutUs() const;
    // Reads and handles what the bus sent, sends what is queued. Never blocks.
    void process();

    struct Connection;

private:
    explicit StatusNotifierTray(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> _connection;
};
