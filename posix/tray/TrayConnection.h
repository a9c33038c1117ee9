#pragma once

// Inside the tray: the bus connection and the two objects it serves, shared by the item's file
// (StatusNotifierItem.cpp: the item and its registration) and the menu's (DBusMenu.cpp).

#include <systemd/sd-bus.h>

#include "MenuLayout.h"
#include "Tray.h"

struct StatusNotifierTray::Connection {
    Connection(TrayMenu trayMenu, TrayActions& trayActions)
        : menu(std::move(trayMenu)), layout(menu), actions(trayActions) {}
    ~Connection();

    // Asks the watcher, if there is one, to list the item; the answer comes to registrationAnswered.
    void registerWithWatcher();
    // No watcher: the next one to take the name is met then. A watcher that has the name but
    // not yet its object (status-notifier-watcher takes the name first) is asked again shortly,
    // a few times, each wait twice the last.
    void registrationAnswered(sd_bus_message* reply);
    // After an error on the connection: the tray falls silent for the rest of the run.
    void close();
    // Reads the user's own wallpapers again; when the menu changed, a new revision and
    // LayoutUpdated tell the bars to read it again. True when it changed.
    bool refreshOwnWallpapers();

    TrayMenu menu;
    MenuLayout layout;
    uint32_t layoutRevision = 1;
    TrayActions& actions;
    sd_bus* bus = nullptr;
    sd_bus_slot* itemSlot = nullptr;
    sd_bus_slot* menuSlot = nullptr;
    sd_bus_slot* watcherSlot = nullptr;   // the match on the watcher's name changing hands
    sd_bus_slot* registerSlot = nullptr;  // the registration call in flight
    uint64_t retryAtUs = 0;               // CLOCK_MONOTONIC; 0: no retry waiting
    int retries = 0;                      // since the watcher last took its name
};

uint64_t monotonicUs();

inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";

extern const sd_bus_vtable kStatusNotifierItemVTable[];
extern const sd_bus_vtable kDBusMenuVTable[];
