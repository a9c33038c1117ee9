/*
 * Finds out which window manager runs and whether it would paint the wallpaper on top. The name is
 * read only after the check window has been seen to name itself; the second function then judges
 * that name alone, without asking the server.
 */
#include "WindowManager.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cctype>

#include "X11Atoms.h"

namespace {

// Gives None unless the property holds exactly one window id.
Window checkWindowOf(Display* display, Window window, Atom check)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return found;
}

} // namespace

std::string windowManagerName(Display* display, const X11Atoms& atoms)
{
    const Window check = checkWindowOf(display, DefaultRootWindow(display), atoms.netSupportingWmCheck);
    // A manager that has gone leaves its root property behind; its window is gone, or was reused.
    if (check == None || checkWindowOf(display, check, atoms.netSupportingWmCheck) != check)
        return std::string();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length counts 32-bit units: 64 of them allow 256 bytes, and a longer name is cut there.
    if (XGetWindowProperty(display, check, atoms.netWmName, 0, 64, False, atoms.utf8String, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == atoms.utf8String && format == 8)
        name.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return name;
}

bool paintsUnmanagedWindowsOnTop(const std::string& windowManager)
{
    std::string name = windowManager;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // A substring is enough: "GNOME Shell" has become "gnome shell" and matches, while an empty
    // name matches nothing and gives false.
    for (const char* family : {"mutter", "muffin", "gnome shell"}) {
        if (name.find(family) != std::string::npos)
            return true;
    }
    return false;
}
