#pragma once

#include <cstddef>
#include <string>

#include "wallpaper/DesktopBackend.h"

// The desktops this build of nimbo-wallpaper can live on, in the order they are tried: Wayland
// where WAYLAND_DISPLAY is set and the compositor has layer-shell, otherwise X11 where DISPLAY is
// set. A backend is a row of this table, a folder of its own and a line of CMake.
struct DesktopBackendTable {
    const DesktopBackendRow* rows;
    std::size_t count;

    const DesktopBackendRow* begin() const { return rows; }
    const DesktopBackendRow* end() const { return rows + count; }
    // The row of that --backend name, or null.
    const DesktopBackendRow* find(const std::string& name) const;
    // "wayland or x11", for a line that names them.
    std::string names() const;
    // "neither WAYLAND_DISPLAY nor DISPLAY is set", for a line that says why no display was tried.
    std::string unsetVariables() const;
};

const DesktopBackendTable& desktopBackends();

// The row's display as its variable names it, or null when the variable is unset or empty.
const char* displayOf(const DesktopBackendRow& row);
