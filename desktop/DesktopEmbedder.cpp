// Puts the wallpaper view behind the desktop icons.
//
// Desktop layouts handled:
//  - The shell already keeps its wallpaper worker: a top-level "WorkerW" window
//    whose parent is the program manager ("progman", "Program Manager") and
//    which is drawn behind the icon layer. The view becomes its child.
//  - The shell has not split that worker off yet: sending 0x052C (wParam 0) to
//    the program manager asks it to create one. We ask and look again, five
//    attempts in all.
//  - No program manager, or no worker after five requests (another shell, a
//    shell that keeps the worker as a child window, Wine): the view stays an
//    ordinary top-level window, and the hook and the tray still work.
// Nothing watches the shell afterwards; a restarted Explorer loses the view.

#include "desktop/DesktopEmbedder.h"

#include "desktop/TrayMenu.h"

DesktopEmbedder* desktopEmbedder = nullptr;
HHOOK trayHook = nullptr;

namespace {

constexpr int kHostSearchAttempts = 5;

// The last top-level "WorkerW" whose parent is the program manager. Explorer
// lists its wallpaper worker after the icon worker, so the last match is the
// one behind the icons. A parentless WorkerW has GetParent == null too, so
// without a program manager nothing may count as a match.
HWND findDesktopHost(HWND progman) {
    if (!progman) return nullptr;
    HWND host = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, "WorkerW", nullptr); w;
         w = FindWindowExA(nullptr, w, "WorkerW", nullptr)) {
        if (GetParent(w) == progman) host = w;
    }
    return host;
}

}  // namespace

DesktopEmbedder::DesktopEmbedder(HWND view) : viewWindow(view) {
    HWND progman = FindWindowA("progman", "Program Manager");
    for (int attempt = 1; attempt <= kHostSearchAttempts; ++attempt) {
        if (HWND host = findDesktopHost(progman)) {
            SetParent(viewWindow, host);
            break;
        }
        // Synchronous: by the time it returns the shell has made its worker,
        // if it makes one at all.
        SendMessageA(progman, kShellWorkerMessage, 0, 0);
    }

    // The engine owns the view's window procedure; a thread-local hook hears
    // the tray callback without subclassing it.
    trayHook = SetWindowsHookExW(WH_CALLWNDPROC, trayHookProc, GetModuleHandleW(nullptr),
                                 GetWindowThreadProcessId(viewWindow, nullptr));
}
