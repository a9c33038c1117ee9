// Puts the wallpaper view behind the desktop icons.
//
// Desktop layouts handled:
//  - The older tree: the shell keeps its wallpaper worker, a top-level
//    "WorkerW" window whose parent is the program manager ("progman",
//    "Program Manager"), drawn behind the icon layer. The view becomes its
//    child. When the worker is not split off yet, 0x052C (wParam 0) asks the
//    program manager for it; we ask and look again, five attempts in all.
//  - The newer tree (Windows 11 24H2 on): the program manager itself holds
//    the icon view "SHELLDLL_DefView" and, after 0x052C, a "WorkerW" child at
//    the bottom. There is no top-level worker, so after the five attempts the
//    view becomes a child of the program manager, just below the icon view.
//    Nothing may show or activate it there: ShowWindow's maximize (which
//    glfwMaximizeWindow is) activates a window and so lifts it above its
//    siblings, over the icons. Its size comes from SetWindowPos alone, and its
//    place is checked again after every move and on the watcher's timer, since
//    Explorer may reorder its own children.
//  - Neither (another shell, none at all, Wine): the view stays an ordinary
//    top-level window, and the hook and the tray still work.

#include "win32/DesktopEmbedder.h"

#include "win32/TrayMenu.h"

DesktopEmbedder* desktopEmbedder = nullptr;
HHOOK trayHook = nullptr;

namespace {

constexpr int kHostSearchAttempts = 5;
constexpr UINT kRestack = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;

// The last top-level "WorkerW" whose parent is the program manager. Explorer
// lists its wallpaper worker after the icon worker, so the last match is the
// one behind the icons. A parentless WorkerW has GetParent == null too, so
// without a program manager nothing may count as a match.
HWND findWallpaperWorker(HWND progman)
{
    if (!progman)
        return nullptr;
    HWND host = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, "WorkerW", nullptr); w;
         w = FindWindowExA(nullptr, w, "WorkerW", nullptr)) {
        if (GetParent(w) == progman)
            host = w;
    }
    return host;
}

HWND findIconView(HWND progman)
{
    return progman ? FindWindowExA(progman, nullptr, "SHELLDLL_DefView", nullptr) : nullptr;
}

// The newer tree composes the program manager's children: a child shows only
// as a layered window (Windows 8 and later allow layered children). It is made
// a true child first, as SetParent asks: a child can never be activated, and
// activation is what raises a window above its siblings, here over the icons.
// SetParent puts the window at the top of its new siblings, over the icons, so
// a shown window is hidden until it stands right below the icon view; the
// shell's own wallpaper child stays underneath.
void placeBelowIconView(HWND view, HWND progman, HWND iconView)
{
    if (GetAncestor(view, GA_PARENT) == progman) {
        SetWindowPos(view, iconView, 0, 0, 0, 0, kRestack);
        return;
    }
    const bool shown = (GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown)
        SetWindowPos(view, nullptr, 0, 0, 0, 0, kRestack | SWP_NOZORDER | SWP_HIDEWINDOW);
    SetWindowLongPtrW(view, GWL_STYLE, (GetWindowLongPtrW(view, GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
    SetParent(view, progman);
    SetWindowLongPtrW(view, GWL_EXSTYLE, GetWindowLongPtrW(view, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(view, 0, 255, LWA_ALPHA);
    // SWP_FRAMECHANGED: Windows reads a changed style only on the next SetWindowPos.
    SetWindowPos(view, iconView, 0, 0, 0, 0, kRestack | SWP_FRAMECHANGED | (shown ? SWP_SHOWWINDOW : 0));
}

}  // namespace

DesktopEmbedder::DesktopEmbedder(HWND view)
    : viewWindow(view)
{
    placeBehindIcons();

    // The engine owns the view's window procedure; a thread-local hook hears
    // the tray callback without subclassing it.
    trayHook = SetWindowsHookExW(WH_CALLWNDPROC, trayHookProc, GetModuleHandleW(nullptr),
                                 GetWindowThreadProcessId(viewWindow, nullptr));
}

bool DesktopEmbedder::placeBehindIcons()
{
    HWND progman = FindWindowA("progman", "Program Manager");
    HWND worker = nullptr;
    for (int attempt = 1; attempt <= kHostSearchAttempts; ++attempt) {
        if ((worker = findWallpaperWorker(progman)))
            break;
        // Synchronous: by the time it returns the shell has made its worker,
        // if it makes one at all.
        SendMessageA(progman, kShellWorkerMessage, 0, 0);
    }

    ShellTree tree;
    tree.programManager = progman != nullptr;
    tree.wallpaperWorker = worker != nullptr;
    HWND iconView = worker ? nullptr : findIconView(progman);
    tree.iconViewInProgman = iconView != nullptr;

    layout = chooseHostLayout(tree);
    switch (layout) {
    case HostLayout::WallpaperWorker:
        hostWindow = worker;
        break;
    case HostLayout::ProgramManager:
        hostWindow = progman;
        break;
    case HostLayout::None:
        hostWindow = nullptr;
        break;
    }
    if (!placeInHost(viewWindow))
        hostWindow = nullptr;
    return hostWindow != nullptr;
}

HWND DesktopEmbedder::placeInHost(HWND view) const
{
    if (!hostWindow || !IsWindow(hostWindow))
        return nullptr;
    switch (layout) {
    case HostLayout::WallpaperWorker:
        SetParent(view, hostWindow);
        return hostWindow;
    case HostLayout::ProgramManager:
        // Looked up each time: the icon view is the shell's, and goes when it restarts.
        if (HWND iconView = findIconView(hostWindow)) {
            placeBelowIconView(view, hostWindow, iconView);
            return hostWindow;
        }
        return nullptr;
    case HostLayout::None:
        break;
    }
    return nullptr;
}

bool DesktopEmbedder::hostHoldsView() const
{
    // In the older tree the view keeps WS_POPUP, so GetParent would give its owner.
    return hostWindow && IsWindow(hostWindow) && IsWindow(viewWindow) &&
           GetAncestor(viewWindow, GA_PARENT) == hostWindow;
}

bool DesktopEmbedder::fillHost()
{
    if (layout != HostLayout::ProgramManager || !hostHoldsView())
        return false;
    RECT host = {};
    GetClientRect(hostWindow, &host);
    // Shown with the same call: a rebuilt view is still hidden.
    SetWindowPos(viewWindow, nullptr, 0, 0, host.right, host.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    viewFillsHost = true;
    keepBelowIconView();
    return true;
}

void DesktopEmbedder::fitToHost()
{
    if (!hostHoldsView())
        return;
    // The newer tree's view is never maximized: it fills its host once fillHost has run.
    const bool fills = layout == HostLayout::ProgramManager ? viewFillsHost : IsZoomed(viewWindow) != FALSE;
    RECT host = {};
    RECT view = {};
    GetClientRect(hostWindow, &host);
    GetWindowRect(viewWindow, &view);
    MapWindowPoints(HWND_DESKTOP, hostWindow, reinterpret_cast<POINT*>(&view), 2);
    if (fills && !EqualRect(&host, &view)) {
        // A child keeps its size when its parent changes size; only the position
        // in the Z order is left alone here.
        SetWindowPos(viewWindow, nullptr, 0, 0, host.right, host.bottom, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    keepBelowIconView();
}

std::vector<HWND> DesktopEmbedder::viewsInProgramManager() const
{
    std::vector<HWND> views;
    if (layout != HostLayout::ProgramManager || !hostWindow)
        return views;
    // Every window of the view's thread among the host's children is one of ours: the view and
    // the other monitors' views. Found afresh, so views made and destroyed leave nothing behind.
    const DWORD thread = GetWindowThreadProcessId(viewWindow, nullptr);
    for (HWND w = GetWindow(hostWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetWindowThreadProcessId(w, nullptr) == thread)
            views.push_back(w);
    }
    return views;
}

bool DesktopEmbedder::viewsBelowIconView() const
{
    if (layout != HostLayout::ProgramManager || !hostHoldsView())
        return true;
    HWND iconView = findIconView(hostWindow);
    if (!iconView)
        return true;  // the shell is between icon views; the watcher sees to a host that went
    // Right below the icon view, one after another, in the order they stand.
    HWND above = iconView;
    for (HWND view : viewsInProgramManager()) {
        if (GetWindow(above, GW_HWNDNEXT) != view)
            return false;
        above = view;
    }
    return true;
}

bool DesktopEmbedder::keepBelowIconView()
{
    if (viewsBelowIconView())
        return false;
    HWND above = findIconView(hostWindow);
    for (HWND view : viewsInProgramManager()) {
        SetWindowPos(view, above, 0, 0, 0, 0, kRestack);
        above = view;
    }
    return true;
}
