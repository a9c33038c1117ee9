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
    XChangeProperty(display, window, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), count);
}

void setSizeHints(Display* display, Window window, const coverage::ScreenRect& rect)
{
    // The position and size are the user's, so that a window manager that places windows by
    // itself leaves the monitor's area as it is; a fixed size keeps tiling managers from
    // resizing it into a tile.
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PMinSize | PMaxSize;
    hints.x = rect.left;
    hints.y = rect.top;
    hints.width = hints.min_width = hints.max_width = rect.right - rect.left;
    hints.height = hints.min_height = hints.max_height = rect.bottom - rect.top;
    XSetWMNormalHints(display, window, &hints);
}

} // namespace

Window createWallpaperWindow(Display* display, const X11Atoms& atoms, const WindowVisual& visual,
                             const coverage::ScreenRect& rect)
{
    XSetWindowAttributes attributes{};
    attributes.colormap = visual.colormap;
    attributes.background_pixmap = None;  // no flash of a background colour before the first frame
    attributes.border_pixel = 0;
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(
        display, DefaultRootWindow(display), rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
        static_cast<unsigned>(rect.bottom - rect.top), 0, visual.depth, InputOutput, visual.visual,
        CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);

    XStoreName(display, window, "nimbo-wallpaper");
    XClassHint classHint{const_cast<char*>("nimbo-wallpaper"), const_cast<char*>("Nimbo-wallpaper")};
    XSetClassHint(display, window, &classHint);
    // Never focused: the window manager gives the keyboard to the windows above it.
    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = False;
    XSetWMHints(display, window, &wmHints);
    setSizeHints(display, window, rect);

    setAtoms(display, window, atoms.netWmWindowType, &atoms.netWmWindowTypeDesktop, 1);
    // The state is set before the window is mapped: the window manager reads it then (EWMH).
    const Atom state[] = {atoms.netWmStateBelow, atoms.netWmStateSticky, atoms.netWmStateSkipTaskbar,
                          atoms.netWmStateSkipPager};
    setAtoms(display, window, atoms.netWmState, state, 4);
    const long everyDesktop = 0xFFFFFFFFL;
    XChangeProperty(display, window, atoms.netWmDesktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyDesktop), 1);
    const MotifWmHints motif{kMotifHintsDecorations, 0, 0, 0, 0};
    XChangeProperty(display, window, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&motif), 5);

    passClicksThrough(display, window);
    return window;
}

void passClicksThrough(Display* display, Window window)
{
    // No rectangles: an empty input shape.
    XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
}

void placeWallpaperWindow(Display* display, Window window, const coverage::ScreenRect& rect)
{
    setSizeHints(display, window, rect);
    XMoveResizeWindow(display, window, rect.left, rect.top, static_cast<unsigned>(rect.right - rect.left),
                      static_cast<unsigned>(rect.bottom - rect.top));
}
