/*
 * Fills the fields of X11Atoms from one table that pairs each protocol name with the member
 * receiving its atom. A new atom needs a member and a row here; the count and both loops follow
 * from the table.
 */
#include "X11Atoms.h"

#include <cstddef>

namespace {

struct AtomName {
    const char* name;
    Atom X11Atoms::*field;
};

const AtomName kAtomNames[] = {
    {"WM_STATE", &X11Atoms::wmState},
    {"_NET_WM_WINDOW_TYPE", &X11Atoms::netWmWindowType},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", &X11Atoms::netWmWindowTypeDesktop},
    {"_NET_WM_STATE", &X11Atoms::netWmState},
    {"_NET_WM_STATE_BELOW", &X11Atoms::netWmStateBelow},
    {"_NET_WM_STATE_STICKY", &X11Atoms::netWmStateSticky},
    {"_NET_WM_STATE_SKIP_TASKBAR", &X11Atoms::netWmStateSkipTaskbar},
    {"_NET_WM_STATE_SKIP_PAGER", &X11Atoms::netWmStateSkipPager},
    {"_NET_WM_STATE_FULLSCREEN", &X11Atoms::netWmStateFullscreen},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &X11Atoms::netWmStateMaximizedVert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &X11Atoms::netWmStateMaximizedHorz},
    {"_NET_WM_STATE_HIDDEN", &X11Atoms::netWmStateHidden},
    {"_NET_WM_DESKTOP", &X11Atoms::netWmDesktop},
    {"_NET_WM_WINDOW_OPACITY", &X11Atoms::netWmWindowOpacity},
    {"_NET_CLIENT_LIST", &X11Atoms::netClientList},
    {"_NET_SUPPORTING_WM_CHECK", &X11Atoms::netSupportingWmCheck},
    {"_NET_WM_NAME", &X11Atoms::netWmName},
    {"UTF8_STRING", &X11Atoms::utf8String},
    {"_MOTIF_WM_HINTS", &X11Atoms::motifWmHints},
};

constexpr std::size_t kAtomCount = sizeof kAtomNames / sizeof kAtomNames[0];

} // namespace

bool X11Atoms::intern(Display* display)
{
    char* names[kAtomCount];
    Atom atoms[kAtomCount];
    for (std::size_t i = 0; i < kAtomCount; ++i)
        names[i] = const_cast<char*>(kAtomNames[i].name);
    // False for only_if_exists makes the server create names it does not know yet, so after
    // success no field is None. On failure the fields keep their earlier values.
    if (!XInternAtoms(display, names, static_cast<int>(kAtomCount), False, atoms))
        return false;
    // The atoms come back in the order of the names, so index i pairs each one with its table row.
    for (std::size_t i = 0; i < kAtomCount; ++i)
        this->*kAtomNames[i].field = atoms[i];
    return true;
}
