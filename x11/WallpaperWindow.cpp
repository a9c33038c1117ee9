/*
 * Builds the window that carries the picture for one monitor and moves it when the monitor's area
 * changes. Creation sets the attributes first, then the properties by which other programs
 * recognise a desktop window, then the empty input shape, and lowers the window last. Mapping is
 * left to the caller, who also destroys the window.
 */
#include "WallpaperWindow.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "X11Atoms.h"

namespace {

// _MOTIF_WM_HINTS as window managers read it: five longs, the first saying which follow.
constexpr long kMotifHintsDecorations = 1L << 1;
struct MotifWmHints {
    long flags;
    long functions;
    long decorations;
    long inputMode;
    long status;
};

void setAtoms(Display* display, Window window, Atom property, const Atom* atoms, int count)
{
    // Format 32 means an array of longs to Xlib, whatever their size, and Atom is an unsigned
    // long, so the array is passed as it is.
    XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), count);
}

} // namespace

Window createWallpaperWindow(Display* display, const X11Atoms& atoms, const WindowVisual& visual,
                             const coverage::ScreenRect& rect)
{
    XSetWindowAttributes attributes{};
    // The visual may differ from the root's, and the server then rejects a window that would
    // inherit the root's colormap or border; hence both are given explicitly.
    attributes.colormap = visual.colormap;
    attributes.background_pixmap = None;  // no flash of a background colour before the first frame
    attributes.border_pixel = 0;
    attributes.override_redirect = True;
    // X11Desktop::handleOwn depends on these events: MapNotify lifts the NotVisible pause,
    // ConfigureNotify resizes the picture.
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(
        display, DefaultRootWindow(display), rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
        static_cast<unsigned>(rect.bottom - rect.top), 0, visual.depth, InputOutput, visual.visual,
        CWColormap | CWBackPixmap | CWBorderPixel | CWOverrideRedirect | CWEventMask, &attributes);

    XStoreName(display, window, "nimbo-wallpaper");
    XClassHint classHint{const_cast<char*>("nimbo-wallpaper"), const_cast<char*>("Nimbo-wallpaper")};
    XSetClassHint(display, window, &classHint);
    setAtoms(display, window, atoms.netWmWindowType, &atoms.netWmWindowTypeDesktop, 1);
    const Atom state[] = {atoms.netWmStateBelow, atoms.netWmStateSticky, atoms.netWmStateSkipTaskbar,
                          atoms.netWmStateSkipPager};
    setAtoms(display, window, atoms.netWmState, state, 4);
    const long everyDesktop = 0xFFFFFFFFL;
    XChangeProperty(display, window, atoms.netWmDesktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyDesktop), 1);
    // The flag says that the decorations field counts, and its 0 asks for none.
    const MotifWmHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
    XChangeProperty(display, window, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&motif), 5);

    // No rectangles: the input shape is empty.
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    // A new window is made on top of its siblings; mapping leaves the stacking as it is.
    XLowerWindow(display, window);
    return window;
}

void placeWallpaperWindow(Display* display, Window window, const coverage::ScreenRect& rect)
{
    // The stacking order is untouched. Width and height must be positive, which readMonitors
    // ensures by skipping empty areas.
    XMoveResizeWindow(display, window, rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
                      static_cast<unsigned>(rect.bottom - rect.top));
}
