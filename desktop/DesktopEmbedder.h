#pragma once

// The Win32 side of the wallpaper: the view window moved behind the desktop
// icons, the window hook that hears the tray icon, and the tray icon itself.

#include <windows.h>
#include <shellapi.h>

class DesktopEmbedder {
public:
    // Re-parents the view into the shell's desktop host window when there is
    // one and installs the tray hook on the view's thread.
    explicit DesktopEmbedder(HWND viewWindow);

    // Adds and deletes the tray icon; both return Shell_NotifyIconW's result.
    BOOL addTrayIcon();
    BOOL removeTrayIcon();

    HWND viewWindow;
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
