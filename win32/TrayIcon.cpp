// The notification-area icon: added at launch and again for every new
// taskbar, deleted at shutdown with the same record.

#include "win32/DesktopEmbedder.h"

#include "win32/TrayMenu.h"
#include "win32/WideLabel.h"

// The full current layout (balloon texts, GUID, balloon icon). Without
// NIM_SETVERSION the shell still calls back in the oldest form: lParam is the
// mouse message itself, which is what trayHookProc expects.
static_assert(sizeof(NOTIFYICONDATAW) == 976, "tray record must be the 976-byte layout");

NOTIFYICONDATAW trayIconData;

namespace {
constexpr WORD kTrayIconResource = 104;
}

BOOL DesktopEmbedder::addTrayIcon()
{
    trayIconData.cbSize = sizeof(NOTIFYICONDATAW);
    trayIconData.hWnd = viewWindow;
    trayIconData.uID = 0;
    trayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    trayIconData.uCallbackMessage = kTrayCallbackMessage;
    trayIconData.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTrayIconResource));
    lstrcpyW(trayIconData.szTip, WideLabel(kTrayTip).text);
    return Shell_NotifyIconW(NIM_ADD, &trayIconData);
}

BOOL DesktopEmbedder::removeTrayIcon()
{
    return Shell_NotifyIconW(NIM_DELETE, &trayIconData);
}

BOOL DesktopEmbedder::readdTrayIcon()
{
    // After a DPI change the same shell may still list the icon, and an icon
    // of a destroyed view window would answer nothing: one icon, ours.
    if (trayIconData.cbSize)
        Shell_NotifyIconW(NIM_DELETE, &trayIconData);
    return addTrayIcon();
}
