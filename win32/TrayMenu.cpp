// The tray hook and the popup menu it opens. Everything runs on the view's
// thread: the menu's modal loop runs inside the hook, inside the engine's
// event polling, so the engine does not go on until the command has run.

#include "win32/TrayMenu.h"

#include <string>
#include <vector>

#include "win32/DesktopEmbedder.h"
#include "win32/WideLabel.h"
#include "wallpaper/WallpaperCatalogue.h"

namespace {

// The fourth submenu: the user's wallpapers in the order of their list, a refused one greyed.
void appendUserWallpapers(HMENU top, const std::vector<UserWallpaper>& mine)
{
    if (mine.empty())
        return;
    HMENU sub = CreateMenu();
    AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), WideLabel(kUserWallpapersLabel).text);
    for (std::size_t i = 0; i < mine.size() && i < kMaxUserWallpaperItems; ++i) {
        const UINT flags = MF_STRING | (mine[i].refused ? MF_GRAYED : 0);
        AppendMenuW(sub, flags, kFirstUserWallpaperCommand + static_cast<UINT>(i),
                    wideText(userWallpaperMenuLabel(mine[i].name)).c_str());
    }
}

HMENU buildTrayMenu(const std::vector<UserWallpaper>& mine)
{
    HMENU top = CreatePopupMenu();
    HMENU sub = nullptr;
    const Wallpaper* previous = nullptr;
    for (const Wallpaper& wallpaper : kWallpapers) {
        // A group's rows are side by side: a new group opens its submenu.
        if (!previous || wallpaper.group != previous->group) {
            sub = CreateMenu();
            AppendMenuW(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), WideLabel(menuLabel(wallpaper.group)).text);
        }
        AppendMenuW(sub, MF_STRING, trayCommandId(wallpaper), WideLabel(wallpaper.label).text);
        previous = &wallpaper;
    }
    appendUserWallpapers(top, mine);
    AppendMenuW(top, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(top, MF_STRING, kTrayExitCommand, WideLabel(kTrayExitLabel).text);
    return top;
}

void exitWallpaper()
{
    // Looked up again: the shell may have restarted since launch.
    HWND progman = FindWindowA("progman", "Program Manager");
    SendMessageA(progman, kShellWorkerMessage, 1, 0);
    PostQuitMessage(0);
}

// Takes the menu's WM_COMMAND out of the queue before the engine sees it.
void runMenuCommand(HWND window, const std::vector<UserWallpaper>& mine)
{
    MSG msg;
    if (!PeekMessageW(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
        // PeekMessageW hands out a pending quit whatever the filter; the run
        // loop must still see it, with the same exit code.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
    }
    if (msg.lParam != 0) return;  // a control's notification, not our menu
    const UINT id = LOWORD(msg.wParam);
    if (id == kTrayExitCommand) {
        exitWallpaper();
    } else if (const Wallpaper* item = findTrayMenuItem(id)) {
        selectWallpaper(item->index);
    } else if (const int place = userWallpaperItem(id, mine.size()); place >= 0) {
        selectUserWallpaper(mine[static_cast<std::size_t>(place)]);
    }
}

}  // namespace

LRESULT CALLBACK trayHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // Without NIM_SETVERSION the whole lParam is the mouse message.
        if (call->message == kTrayCallbackMessage && call->lParam == WM_RBUTTONUP)
            showTrayMenu(call->hwnd);
    }
    return CallNextHookEx(trayHook, code, wParam, lParam);
}

void showTrayMenu(HWND window)
{
    // Read afresh for every menu: a file saved since the last one is there.
    const std::vector<UserWallpaper> mine = listUserWallpapers();
    HMENU top = buildTrayMenu(mine);
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    // Without this the menu does not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(top, TPM_CENTERALIGN | TPM_RECURSE, cursor.x, cursor.y, 0, window, nullptr);
    runMenuCommand(window, mine);
    DestroyMenu(top);  // takes the submenus with it
    // Microsoft's remedy for tray menus that close at once when opened again:
    // a message to the owner's thread completes the foreground switch.
    PostMessageW(window, WM_NULL, 0, 0);
}
