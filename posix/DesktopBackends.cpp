/*
 * Collects the desktop backends that the build switches let in and turns the table into lookups
 * and message text. Rows live in a constant static array, so pointers handed out stay valid for
 * the whole run.
 */
#include "DesktopBackends.h"

#include <cstdlib>
#include <iterator>

#ifdef NIMBO_HAVE_WAYLAND
#include "wayland/WaylandDesktop.h"
#endif
#ifdef NIMBO_HAVE_X11
#include "x11/X11Desktop.h"
#endif

namespace {

const DesktopBackendRow kRows[] = {
#ifdef NIMBO_HAVE_WAYLAND
    {"wayland", "WAYLAND_DISPLAY", "the Wayland compositor", createWaylandBackend},
#endif
#ifdef NIMBO_HAVE_X11
    {"x11", "DISPLAY", "the X server", createX11Backend},
#endif
};

} // namespace

const DesktopBackendRow* DesktopBackendTable::find(const std::string& name) const
{
    for (const DesktopBackendRow& row : *this)
        if (name == row.name)
            return &row;
    return nullptr;
}

std::string DesktopBackendTable::names() const
{
    std::string all;
    // With two rows i = 1 is already the last, giving "wayland or x11"; a comma appears only from
    // three rows on.
    for (std::size_t i = 0; i < count; ++i)
        all += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + rows[i].name;
    return all;
}

std::string DesktopBackendTable::unsetVariables() const
{
    // "Neither" needs at least two names, so a single row gets a plain sentence of its own.
    if (count == 1)
        return std::string(rows[0].displayVariable) + " is not set";
    std::string all = "neither ";
    for (std::size_t i = 0; i < count; ++i)
        all += std::string(i == 0 ? "" : i + 1 == count ? " nor " : ", ") + rows[i].displayVariable;
    return all + " is set";
}

const char* displayOf(const DesktopBackendRow& row)
{
    const char* display = std::getenv(row.displayVariable);
    return display && *display ? display : nullptr;
}

const DesktopBackendTable& desktopBackends()
{
    static const DesktopBackendTable table{kRows, std::size(kRows)};
    return table;
}
