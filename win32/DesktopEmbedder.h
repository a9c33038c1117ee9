#pragma once

// The Win32 side of the wallpaper: the view window moved behind the desktop
// icons, the window hook that hears the tray icon, and the tray icon itself.

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "win32/HostLayout.h"

class DesktopEmbedder {
public:
    // Puts the view behind the icons when the shell has a place for it and
    // installs the tray hook on the view's thread.
    explicit DesktopEmbedder(HWND viewWindow);

    // Searches the shell's window tree and re-parents the view into the host
    // it finds; true when the view is now behind the icons. Runs again after
    // the shell restarts.
    bool placeBehindIcons();

    // Gives another view (a monitor's own) the place the last search found for the view: a child
    // of the wallpaper worker in the older tree (SetParent alone); in the newer tree a layered
    // WS_CHILD of the program manager right below its icon view, so that the icons stay on top.
    // Without a host it does nothing and the window stays top-level. Returns the host, or null.
    HWND placeInHost(HWND view) const;

    // The view window was made again, for a host that is gone with the old one: it has no host
    // until the next search. The hook stays, being the thread's.
    void replaceView(HWND view)
    {
        viewWindow = view;
        hostWindow = nullptr;
    }

    // The views stand on their monitors from now on, no longer filling the host.
    void stopFillingHost() { viewFillsHost = false; }

    // True while the host of the last placement exists and still holds the view.
    bool hostHoldsView() const;

    // The newer tree's maximize: sizes the view to the program manager's client area and shows it
    // without activating it, right below the icon view. False, doing nothing, in the older tree
    // and without a host, where the view is maximized (ShowWindow) as ever.
    bool fillHost();

    // Sizes the view to its host's client area once it has been maximized, or
    // filled in the newer tree (a new resolution, a monitor added or removed,
    // a new shell). Before the delayed maximize the view keeps its first size.
    // In the newer tree the views' place in the Z order is asserted too.
    void fitToHost();

    // The newer tree: puts every view of the view's thread among the program manager's children
    // right below the icon view again, in the order they stand; true when one had moved. Nothing
    // elsewhere.
    bool keepBelowIconView();
    bool viewsBelowIconView() const;

    // Adds and deletes the tray icon; both return Shell_NotifyIconW's result.
    BOOL addTrayIcon();
    BOOL removeTrayIcon();
    // Deletes the icon of the last record, which may belong to a view window
    // that is gone, and adds it for the current view.
    BOOL readdTrayIcon();

    HWND viewWindow;
    HWND hostWindow = nullptr;
    HostLayout layout = HostLayout::None;
    // The newer tree: fillHost made the view fill its host, and fitToHost keeps it so. Cleared
    // when the views stand on their monitors instead.
    bool viewFillsHost = false;

private:
    std::vector<HWND> viewsInProgramManager() const;
};

extern DesktopEmbedder* desktopEmbedder;   // set by launch, never freed
extern HHOOK trayHook;                     // null until the constructor stores the hook
extern NOTIFYICONDATAW trayIconData;       // zero until addTrayIcon fills it

// WH_CALLWNDPROC hook on the view's thread: opens the tray menu when the icon
// reports a released right button.
LRESULT CALLBACK trayHookProc(int code, WPARAM wParam, LPARAM lParam);

// Builds, shows and handles the tray menu for the window; returns once the
// menu has closed and its command has run.
void showTrayMenu(HWND window);
