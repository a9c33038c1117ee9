// Asks Windows about the running game for e2e_game.sh, one command per run;
// prints key=value lines and exits 0 when what it looked for was there.
//
//   watch-start MS [host]  follow the view from its creation until it is maximized
//   state               where the view is now
//   tray-icons          icons in Wine's tray (0 when the tray is hidden)
//   raise-tray          put Wine's tray above a top-level view that covers it
//   menu-open MS        wait for the popup menu; print its rectangle
//   menu-keys KEY...    press DOWN, UP, RIGHT, LEFT, RETURN or ESCAPE in it
//   menu-closed MS      wait for the menu to go
//   views               how many windows titled "Wallpaper" exist, and whose
//   max-views MS        the most such windows seen at once within MS
//   close-view          post WM_CLOSE to the view
//   post-quit           post WM_QUIT to the view's thread
//   kill-game           TerminateProcess the view's process
//   wait-gone MS        wait for the view to go; then print the tray icons
//   close-shell         end fake_shell.exe
//   cover MODE MS [FILE] another program's window over the desktop for MS:
//                       maximized, fullscreen (a popup of the primary monitor's
//                       size) or small; then it closes. FILE gets "ready"
//                       once the window is shown
//   monitor-views       the monitors, and the screen rectangle of every view

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "MenuDriver.h"

namespace {

// The view: top-level, or a child of a WorkerW once it is embedded (FindWindow
// sees only top-level windows).
HWND findView() {
    if (HWND view = FindWindowW(nullptr, L"Wallpaper")) return view;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"WorkerW", nullptr); w;
         w = FindWindowExW(nullptr, w, L"WorkerW", nullptr)) {
        if (HWND view = FindWindowExW(w, nullptr, nullptr, L"Wallpaper")) return view;
    }
    return nullptr;
}

DWORD now() {
    return GetTickCount();
}

std::wstring className(HWND w) {
    wchar_t name[128] = {};
    GetClassNameW(w, name, 128);
    return name;
}

// Where the view's parent stands among the program manager's WorkerW windows,
// in the order FindWindowEx lists them: "index/count", or "-" when it is none.
std::string hostRank(HWND view) {
    HWND parent = GetAncestor(view, GA_PARENT);
    HWND progman = FindWindowA("progman", "Program Manager");
    int index = -1, count = 0;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"WorkerW", nullptr); w;
         w = FindWindowExW(nullptr, w, L"WorkerW", nullptr)) {
        if (!progman || GetParent(w) != progman) continue;
        if (w == parent) index = count;
        ++count;
    }
    return index < 0 ? "-" : std::to_string(index) + "/" + std::to_string(count);
}

void printRect(const char* key, HWND w) {
    RECT r = {};
    GetWindowRect(w, &r);
    printf("%s=%ld,%ld,%ld,%ld\n", key, r.left, r.top, r.right, r.bottom);
}

// "desktop" for a top-level view; "host" for a WorkerW owned by the program
// manager; otherwise the parent's class.
std::string parentKind(HWND view) {
    HWND parent = GetAncestor(view, GA_PARENT);
    if (parent == GetDesktopWindow()) return "desktop";
    if (className(parent) == L"WorkerW" && GetParent(parent) == FindWindowA("progman", "Program Manager"))
        return "host";
    const std::wstring name = className(parent);
    return std::string(name.begin(), name.end());
}

// Follows the view from its creation: its parent when first seen, its state
// when it is first inside the host (with expectHost) or at once (without),
// and then its maximize.
int watchStart(DWORD timeout, bool expectHost) {
    const DWORD start = now();
    HWND view = nullptr;
    while (!(view = findView())) {
        if (now() - start > timeout) return puts("view=none"), 1;
        Sleep(1);
    }
    const DWORD created = now();
    printf("first_parent=%s\n", parentKind(view).c_str());
    while (expectHost && parentKind(view) != "host" && now() - created < timeout && IsWindow(view)) Sleep(1);
    const DWORD placed = now();
    printf("parent=%s\n", parentKind(view).c_str());
    printf("zoomed_when_placed=%d\n", IsZoomed(view) ? 1 : 0);
    RECT r = {};
    GetWindowRect(view, &r);
    printf("size_when_placed=%ldx%ld\n", r.right - r.left, r.bottom - r.top);
    while (!IsZoomed(view)) {
        if (now() - start > timeout || !IsWindow(view)) return puts("zoomed=0"), 1;
        Sleep(5);
    }
    printf("zoomed=1\nzoom_after_ms=%lu\n", static_cast<unsigned long>(now() - placed));
    // The maximized flag comes a moment before the new size.
    RECT parentRect = {};
    GetWindowRect(GetAncestor(view, GA_PARENT), &parentRect);
    for (int i = 0; i < 300 && GetWindowRect(view, &r) && !EqualRect(&r, &parentRect); ++i) Sleep(10);
    printf("parent_when_zoomed=%s\n", parentKind(view).c_str());
    printf("host_rank=%s\n", hostRank(view).c_str());
    printRect("rect", view);
    printRect("parent_rect", GetAncestor(view, GA_PARENT));
    return 0;
}

int state() {
    HWND view = findView();
    if (!view) return puts("view=none"), 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(view, &pid);
    printf("view=1\npid=%lu\nparent=%s\nzoomed=%d\nvisible=%d\n", pid, parentKind(view).c_str(),
           IsZoomed(view) ? 1 : 0, IsWindowVisible(view) ? 1 : 0);
    printRect("rect", view);
    return 0;
}

HWND wineTray() {
    return FindWindowW(L"__winex11_standalone_tray", nullptr);
}

int trayIcons() {
    HWND tray = wineTray();
    int count = 0;
    if (tray && IsWindowVisible(tray)) {
        for (HWND icon = FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr); icon;
             icon = FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr)) {
            ++count;
        }
    }
    printf("tray_icons=%d\n", count);
    return 0;
}

int views() {
    int count = 0;
    DWORD pid = 0;
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, L"Wallpaper"); w;
         w = FindWindowExW(nullptr, w, nullptr, L"Wallpaper")) {
        ++count;
        GetWindowThreadProcessId(w, &pid);
    }
    printf("views=%d\npid=%lu\n", count, pid);
    return 0;
}

int maxViews(DWORD span) {
    const DWORD start = now();
    int most = 0;
    while (now() - start < span) {
        int count = 0;
        for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, L"Wallpaper"); w;
             w = FindWindowExW(nullptr, w, nullptr, L"Wallpaper")) {
            ++count;
        }
        if (count > most) most = count;
        Sleep(1);
    }
    printf("max_views=%d\n", most);
    return 0;
}

int menuOpen(DWORD timeout) {
    const DWORD start = now();
    HWND menu;
    while (!(menu = findOpenMenuWindow())) {
        if (now() - start > timeout) return puts("menu=0"), 1;
        Sleep(5);
    }
    puts("menu=1");
    printRect("menu_rect", menu);
    return 0;
}

int menuClosed(DWORD timeout) {
    const DWORD start = now();
    while (findOpenMenuWindow()) {
        if (now() - start > timeout) return puts("menu=1"), 1;
        Sleep(5);
    }
    puts("menu=0");
    return 0;
}

int menuKeys(int count, wchar_t** keys) {
    for (int i = 0; i < count; ++i) {
        const std::wstring k = keys[i];
        const UINT vk = k == L"DOWN" ? VK_DOWN : k == L"UP" ? VK_UP : k == L"RIGHT" ? VK_RIGHT
                      : k == L"LEFT" ? VK_LEFT : k == L"RETURN" ? VK_RETURN : k == L"ESCAPE" ? VK_ESCAPE : 0;
        if (!vk) return fwprintf(stderr, L"unknown key %ls\n", keys[i]), 2;
        pressMenuKey(vk);
    }
    return 0;
}

int waitGone(DWORD timeout) {
    const DWORD start = now();
    while (findView()) {
        if (now() - start > timeout) return puts("view=1"), 1;
        Sleep(10);
    }
    puts("view=0");
    // Wine's tray lives as long as some program of the prefix does: this one.
    Sleep(200);
    return trayIcons();
}

LRESULT CALLBACK coverProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

int cover(const std::wstring& mode, DWORD span, const wchar_t* readyFile) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = coverProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NimboTestCover";
    RegisterClassW(&wc);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    HWND w = nullptr;
    if (mode == L"fullscreen")
        w = CreateWindowExW(0, wc.lpszClassName, L"cover", WS_POPUP, 0, 0, sw, sh, nullptr, nullptr, wc.hInstance, nullptr);
    else if (mode == L"maximized" || mode == L"small")
        w = CreateWindowExW(0, wc.lpszClassName, L"cover", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr, nullptr,
                            wc.hInstance, nullptr);
    if (!w) return fwprintf(stderr, L"cannot make a %ls window\n", mode.c_str()), 2;
    ShowWindow(w, mode == L"maximized" ? SW_SHOWMAXIMIZED : SW_SHOW);
    SetForegroundWindow(w);
    RECT r{};
    GetWindowRect(w, &r);
    printf("cover=%ls\nzoomed=%d\nrect=%ldx%ld%+ld%+ld\n", mode.c_str(), IsZoomed(w) ? 1 : 0, r.right - r.left,
           r.bottom - r.top, r.left, r.top);
    fflush(stdout);
    // wine-run hands the output over only at the end; a file says at once that the window is up.
    if (readyFile) {
        if (FILE* f = _wfopen(readyFile, L"w")) fputs("ready\n", f), fclose(f);
    }
    const DWORD start = now();
    MSG msg;
    while (now() - start < span) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }
    DestroyWindow(w);
    return 0;
}

BOOL CALLBACK printMonitor(HMONITOR, HDC, LPRECT r, LPARAM count) {
    printf("monitor_%d=%ldx%ld%+ld%+ld\n", (*reinterpret_cast<int*>(count))++, r->right - r->left, r->bottom - r->top,
           r->left, r->top);
    return TRUE;
}

void printViewsUnder(HWND parent, int& count) {
    for (HWND w = FindWindowExW(parent, nullptr, nullptr, L"Wallpaper"); w; w = FindWindowExW(parent, w, nullptr, L"Wallpaper")) {
        RECT r{};
        GetWindowRect(w, &r);
        printf("view_%d=%ldx%ld%+ld%+ld\n", count++, r.right - r.left, r.bottom - r.top, r.left, r.top);
    }
}

int monitorViews() {
    int monitors = 0, views = 0;
    EnumDisplayMonitors(nullptr, nullptr, printMonitor, reinterpret_cast<LPARAM>(&monitors));
    printViewsUnder(nullptr, views);
    for (HWND w = FindWindowExW(nullptr, nullptr, L"WorkerW", nullptr); w; w = FindWindowExW(nullptr, w, L"WorkerW", nullptr))
        printViewsUnder(w, views);
    printf("monitors=%d\nviews=%d\n", monitors, views);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return fputs("usage: win_probe COMMAND [ARGS]\n", stderr), 2;
    const std::wstring command = argv[1];
    const DWORD ms = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 10000;
    HWND view = findView();
    if (command == L"watch-start") return watchStart(ms, argc > 3 && std::wstring(argv[3]) == L"host");
    if (command == L"state") return state();
    if (command == L"tray-icons") return trayIcons();
    if (command == L"views") return views();
    if (command == L"max-views") return maxViews(ms);
    if (command == L"menu-open") return menuOpen(ms);
    if (command == L"menu-closed") return menuClosed(ms);
    if (command == L"menu-keys") return menuKeys(argc - 2, argv + 2);
    if (command == L"wait-gone") return waitGone(ms);
    if (command == L"cover") return argc > 3 ? cover(argv[2], static_cast<DWORD>(_wtoi(argv[3])), argc > 4 ? argv[4] : nullptr) : 2;
    if (command == L"monitor-views") return monitorViews();
    if (command == L"raise-tray") {
        // Wine confines the pointer to a full-screen foreground window, so
        // the tray must also take the foreground before it can be clicked.
        HWND tray = wineTray();
        return tray && SetWindowPos(tray, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) &&
                       SetForegroundWindow(tray) ? 0 : 1;
    }
    if (command == L"close-shell") {
        HWND progman = FindWindowA("progman", "Program Manager");
        return progman && PostMessageW(progman, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (!view) return puts("view=none"), 1;
    if (command == L"close-view") return PostMessageW(view, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == L"post-quit") return PostThreadMessageW(GetWindowThreadProcessId(view, nullptr), WM_QUIT, 0, 0) ? 0 : 1;
    if (command == L"kill-game") {
        DWORD pid = 0;
        GetWindowThreadProcessId(view, &pid);
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!process) return 1;
        const BOOL ended = TerminateProcess(process, 9) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
        CloseHandle(process);
        return ended ? 0 : 1;
    }
    return fwprintf(stderr, L"unknown command %ls\n", argv[1]), 2;
}
