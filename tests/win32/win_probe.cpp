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
//   menu-items          the open menu's entries, in UTF-8: "entry_I=LABEL" and a submenu's
//                       "entry_I_J=LABEL ID greyed|plain"
//   views               how many windows titled "Wallpaper" exist, and whose
//   max-views MS        the most such windows seen at once within MS
//   close-view          post WM_CLOSE to the view
//   post-quit           post WM_QUIT to the view's thread
//   kill-game           TerminateProcess the view's process
//   wait-gone MS        wait for the view to go; then print the tray icons
//   close-shell         end fake_shell.exe
//   shell restart MS    make fake_shell.exe restart, absent for MS
//   shell restart-bare MS  the same, coming back without any WorkerW
//   shell vanish        make it destroy its windows and not come back
//   shell resize W H    make it resize its windows and send WM_DISPLAYCHANGE
//   shell taskbar       make it broadcast "TaskbarCreated" with the same windows
//   shell restack       make it put its WorkerW child right below its icon view
//   wait-placed MS [NOT_HWND]  wait for a view (other than NOT_HWND) shown and
//                       filling its host; print when (GetTickCount) and where
//   wait-fit MS W H     wait for the view to be W x H and fill its parent
//   newer-tree          where the view sits among the program manager's children
//   zorder-start FILE SPAN T...  from the game's start for SPAN ms: whether its views stand right
//                       below the icon view at each T ms after the start, how long they were out
//                       of place once placed, and the view's size when placed and its fill; FILE
//                       gets "ready" once the watch is on
//   zorder-hold MS      the same from now for MS, with no times
//   cover MODE MS [FILE] another program's window over the desktop for MS:
//                       maximized, fullscreen (a popup of the primary monitor's
//                       size) or small; then it closes. FILE gets "ready"
//                       once the window is shown
//   monitor-views       the monitors, and the screen rectangle, parent and (in a host) Z order
//                       of every view

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "MenuDriver.h"

namespace {

// The view: top-level, or a child of a WorkerW once it is embedded (FindWindow
// sees only top-level windows).
HWND findView()
{
    if (HWND view = FindWindowW(nullptr, L"Wallpaper")) return view;
    if (HWND progman = FindWindowA("progman", "Program Manager")) {
        if (HWND view = FindWindowExW(progman, nullptr, nullptr, L"Wallpaper")) return view;
    }
    for (HWND w = FindWindowExW(nullptr, nullptr, L"WorkerW", nullptr); w;
         w = FindWindowExW(nullptr, w, L"WorkerW", nullptr)) {
        if (HWND view = FindWindowExW(w, nullptr, nullptr, L"Wallpaper")) return view;
    }
    return nullptr;
}

DWORD now()
{
    return GetTickCount();
}

std::wstring className(HWND w)
{
    wchar_t name[128] = {};
    GetClassNameW(w, name, 128);
    return name;
}

// Where the view's parent stands among the program manager's WorkerW windows,
// in the order FindWindowEx lists them: "index/count", or "-" when it is none.
std::string hostRank(HWND view)
{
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

void printRect(const char* key, HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    printf("%s=%ld,%ld,%ld,%ld\n", key, r.left, r.top, r.right, r.bottom);
}

// "desktop" for a top-level view; "host" for a WorkerW owned by the program
// manager; "progman" for the program manager itself (the newer tree);
// otherwise the parent's class.
std::string parentKind(HWND view)
{
    HWND parent = GetAncestor(view, GA_PARENT);
    if (parent == GetDesktopWindow()) return "desktop";
    if (parent == FindWindowA("progman", "Program Manager")) return "progman";
    if (className(parent) == L"WorkerW" && GetParent(parent) == FindWindowA("progman", "Program Manager"))
        return "host";
    const std::wstring name = className(parent);
    return std::string(name.begin(), name.end());
}

// Follows the view from its creation: its parent when first seen, its state
// when it is first inside the host (with expectHost) or at once (without),
// and then its maximize.
int watchStart(DWORD timeout, const std::string& expectedParent)
{
    const bool expectHost = !expectedParent.empty();
    const DWORD start = now();
    HWND view = nullptr;
    while (!(view = findView())) {
        if (now() - start > timeout) return puts("view=none"), 1;
        Sleep(1);
    }
    const DWORD created = now();
    printf("first_parent=%s\n", parentKind(view).c_str());
    while (expectHost && parentKind(view) != expectedParent && now() - created < timeout && IsWindow(view)) Sleep(1);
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

unsigned long long handleValue(HWND w)
{
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(w));
}

bool fillsParent(HWND view)
{
    RECT r = {}, p = {};
    return GetWindowRect(view, &r) && GetWindowRect(GetAncestor(view, GA_PARENT), &p) && EqualRect(&r, &p);
}

// The view's own WS_VISIBLE: the fake shell's windows are never shown, so
// IsWindowVisible of anything inside them is false.
bool shownItself(HWND view)
{
    return (GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE) != 0;
}

// Waits for a view, other than the one given, that is shown in a host (of
// either tree) and fills it.
int waitPlaced(DWORD timeout, HWND notThis)
{
    const DWORD start = now();
    for (;;) {
        HWND view = findView();
        if (view && view != notThis && shownItself(view)) {
            const std::string kind = parentKind(view);
            if ((kind == "host" || kind == "progman") && fillsParent(view)) {
                printf("placed_tick=%lu\nhwnd=%llu\nparent=%s\n", static_cast<unsigned long>(now()),
                       handleValue(view), kind.c_str());
                printRect("rect", view);
                printRect("parent_rect", GetAncestor(view, GA_PARENT));
                return 0;
            }
        }
        if (now() - start > timeout) {
            printf("placed=0\nhwnd=%llu\n", handleValue(view));
            if (view) printf("parent=%s\nshown=%d\n", parentKind(view).c_str(), shownItself(view) ? 1 : 0);
            return 1;
        }
        Sleep(2);
    }
}

int waitFit(DWORD timeout, int width, int height)
{
    const DWORD start = now();
    for (;;) {
        HWND view = findView();
        RECT r = {};
        if (view && GetWindowRect(view, &r) && r.right - r.left == width && r.bottom - r.top == height &&
            fillsParent(view)) {
            printf("fit_tick=%lu\n", static_cast<unsigned long>(now()));
            printRect("rect", view);
            return 0;
        }
        if (now() - start > timeout) {
            if (view) printRect("rect", view);
            return puts("fit=0"), 1;
        }
        Sleep(2);
    }
}

bool isView(HWND w)
{
    wchar_t title[32] = {};
    GetWindowTextW(w, title, 32);
    return std::wstring(title) == L"Wallpaper";
}

// The program manager's children, top first, as one look saw them.
struct Child {
    HWND window;
    std::wstring kind;  // "view" or the class name
    bool shown;
    bool operator==(const Child& o) const { return window == o.window && kind == o.kind && shown == o.shown; }
};

std::vector<Child> childrenOnce(HWND progman)
{
    std::vector<Child> children;
    for (HWND w = GetWindow(progman, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        children.push_back({w, isView(w) ? L"view" : className(w), (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0});
    return children;
}

// A walk sibling by sibling is no snapshot: a window the game restacks or shows between two calls
// makes it skip windows or see a view shown where it stood hidden a moment before (a new view
// passes hidden through the top of the program manager's children on its way below the icon
// view). Two walks in a row that agree saw one Z order.
std::vector<Child> childrenOf(HWND progman)
{
    std::vector<Child> last = childrenOnce(progman);
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::vector<Child> again = childrenOnce(progman);
        if (again == last) break;
        last = std::move(again);
    }
    return last;
}

std::string describe(const std::vector<Child>& children)
{
    std::string text;
    for (const Child& c : children) {
        char step[96];
        snprintf(step, sizeof step, "%s%ls%s", text.empty() ? "" : ",", c.kind.c_str(), c.shown ? "" : "(hidden)");
        text += step;
    }
    return text.empty() ? "-" : text;
}

// The newer tree: every shown view among the program manager's children stands right below the
// icon view, with only views between (views of several monitors do not overlap, so their own order
// does not matter), and the shell's WorkerW child lies below the icon view. A hidden view covers
// nothing, wherever it is.
bool viewsRightBelowIconView(const std::vector<Child>& children)
{
    enum { AboveIconView, InBlock, BelowBlock } at = AboveIconView;
    int shownViews = 0;
    for (const Child& c : children) {
        const bool view = c.kind == L"view";
        if (view && c.shown) {
            if (at != InBlock) return false;
            ++shownViews;
        }
        if (at == AboveIconView && c.kind == L"WorkerW") return false;
        if (c.kind == L"SHELLDLL_DefView") at = InBlock;
        else if (at == InBlock && !view) at = BelowBlock;
    }
    return shownViews > 0;
}

bool viewsRightBelowIconView(HWND progman)
{
    return progman && viewsRightBelowIconView(childrenOf(progman));
}

// The GetTickCount at which the view's process was created.
DWORD processStartTick(HWND view)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(view, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    FILETIME created = {}, exited = {}, kernel = {}, user = {}, current = {};
    const BOOL known = process && GetProcessTimes(process, &created, &exited, &kernel, &user);
    if (process) CloseHandle(process);
    GetSystemTimeAsFileTime(&current);
    const DWORD tick = now();
    if (!known) return tick;
    const auto value = [](const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return tick - static_cast<DWORD>((value(current) - value(created)) / 10000);
}

// Samples the views' Z order every few milliseconds for span ms after origin (a GetTickCount):
// at each of the times (ms after origin) whether they stand right below the icon view, and how
// long in all they stood elsewhere once they had first stood there. With a view's first
// placement in the program manager seen, also its size then and when it came to fill it.
int sampleZOrder(DWORD origin, DWORD span, const std::vector<DWORD>& times)
{
    std::vector<std::string> at(times.size());
    DWORD placedAt = 0, fillAt = 0, outOfPlace = 0, lastSample = 0, firstOut = 0;
    bool placed = false, filled = false, settled = false, wasInPlace = false;
    std::string sizeWhenPlaced = "-", firstOutChildren = "-";
    bool outSeen = false;
    for (;;) {
        const DWORD t = now() - origin;
        HWND progman = FindWindowA("progman", "Program Manager");
        HWND view = findView();
        const std::vector<Child> children = progman ? childrenOf(progman) : std::vector<Child>{};
        const bool inPlace = viewsRightBelowIconView(children);
        if (settled && !wasInPlace) {
            outOfPlace += t - lastSample;
            if (!firstOut) firstOut = lastSample;
        }
        if (settled && !inPlace && !outSeen) {
            outSeen = true;
            firstOutChildren = describe(children);
        }
        if (inPlace) settled = true;
        wasInPlace = inPlace;
        lastSample = t;
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (at[i].empty() && t >= times[i]) at[i] = t - times[i] > 200 ? "late" : inPlace ? "1" : "0";
        }
        if (view && progman && GetAncestor(view, GA_PARENT) == progman) {
            RECT r = {}, client = {};
            GetWindowRect(view, &r);
            if (!placed) {
                placed = true;
                placedAt = t;
                sizeWhenPlaced = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
            }
            GetClientRect(progman, &client);
            MapWindowPoints(progman, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
            if (!filled && EqualRect(&r, &client)) {
                filled = true;
                fillAt = t;
            }
        }
        if (t >= span) break;
        Sleep(5);
    }
    for (std::size_t i = 0; i < times.size(); ++i) printf("right_below_at_%lu=%s\n", times[i], at[i].c_str());
    printf("ever_in_place=%d\nout_of_place_ms=%lu\nfirst_out_of_place_at=%lu\n", settled ? 1 : 0, outOfPlace,
           firstOut);
    // The program manager's children as the first sample out of place found them, top first.
    printf("first_out_of_place_children=%s\n", firstOutChildren.c_str());
    printf("size_when_placed=%s\n", sizeWhenPlaced.c_str());
    if (placed && filled) printf("fill_after_ms=%lu\n", fillAt - placedAt);
    return 0;
}

int zorderStart(const wchar_t* readyFile, DWORD span, const std::vector<DWORD>& times)
{
    // wine-run hands the output over only at the end; a file says at once that the watch is on.
    if (FILE* f = _wfopen(readyFile, L"w")) fputs("ready\n", f), fclose(f);
    const DWORD start = now();
    HWND view = nullptr;
    while (!(view = findView())) {
        if (now() - start > 30000) return puts("view=none"), 1;
        Sleep(1);
    }
    return sampleZOrder(processStartTick(view), span, times);
}

// The newer tree: the view right below the icon view, above the shell's
// WorkerW child, layered, and filling the program manager's client area.
int newerTree()
{
    HWND progman = FindWindowA("progman", "Program Manager");
    HWND view = findView();
    if (!progman || !view) return puts("view=none"), 1;
    HWND below = GetWindow(view, GW_HWNDNEXT);
    printf("parent=%s\n", parentKind(view).c_str());
    printf("below_icon_view=%d\n", viewsRightBelowIconView(progman) ? 1 : 0);
    printf("above=%ls\n", below ? className(below).c_str() : L"-");
    printf("layered=%d\n", (GetWindowLongPtrW(view, GWL_EXSTYLE) & WS_EX_LAYERED) ? 1 : 0);
    const LONG_PTR style = GetWindowLongPtrW(view, GWL_STYLE);
    printf("child_style=%d\n", (style & WS_CHILD) && !(style & WS_POPUP) ? 1 : 0);
    printf("zoomed=%d\n", IsZoomed(view) ? 1 : 0);
    RECT client = {};
    GetClientRect(progman, &client);
    MapWindowPoints(progman, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    printf("progman_client=%ld,%ld,%ld,%ld\n", client.left, client.top, client.right, client.bottom);
    printRect("rect", view);
    return 0;
}

// Drives fake_shell.exe through thread messages to its program manager's
// thread, or to its other window's while the program manager is gone.
int shellCommand(int count, wchar_t** args)
{
    HWND shell = FindWindowA("progman", "Program Manager");
    if (!shell) shell = FindWindowW(L"NimboTestOtherOwner", nullptr);
    if (!shell || count < 1) return puts("shell=none"), 1;
    const DWORD thread = GetWindowThreadProcessId(shell, nullptr);
    const std::wstring what = args[0];
    const auto arg = [&](int i) { return i < count ? _wtoi(args[i]) : 0; };
    BOOL posted = FALSE;
    if (what == L"restart") posted = PostThreadMessageW(thread, WM_APP + 1, arg(1), 0);
    else if (what == L"restart-bare") posted = PostThreadMessageW(thread, WM_APP + 1, arg(1), 2);
    else if (what == L"vanish") posted = PostThreadMessageW(thread, WM_APP + 1, 0, 1);
    else if (what == L"resize") posted = PostThreadMessageW(thread, WM_APP + 2, arg(1), arg(2));
    else if (what == L"taskbar") posted = PostThreadMessageW(thread, WM_APP + 3, 0, 0);
    else if (what == L"restack") posted = PostThreadMessageW(thread, WM_APP + 4, 0, 0);
    else return fwprintf(stderr, L"unknown shell command %ls\n", args[0]), 2;
    printf("posted_tick=%lu\n", static_cast<unsigned long>(now()));
    return posted ? 0 : 1;
}

int state()
{
    HWND view = findView();
    if (!view) return puts("view=none"), 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(view, &pid);
    printf("view=1\nhwnd=%llu\npid=%lu\nparent=%s\nzoomed=%d\nvisible=%d\n", handleValue(view), pid,
           parentKind(view).c_str(),
           IsZoomed(view) ? 1 : 0, IsWindowVisible(view) ? 1 : 0);
    printRect("rect", view);
    printRect("parent_rect", GetAncestor(view, GA_PARENT));
    return 0;
}

HWND wineTray()
{
    return FindWindowW(L"__winex11_standalone_tray", nullptr);
}

int trayIcons()
{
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

int views()
{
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

int maxViews(DWORD span)
{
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

int menuOpen(DWORD timeout)
{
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

int menuClosed(DWORD timeout)
{
    const DWORD start = now();
    while (findOpenMenuWindow()) {
        if (now() - start > timeout) return puts("menu=1"), 1;
        Sleep(5);
    }
    puts("menu=0");
    return 0;
}

std::string utf8(const std::wstring& text)
{
    std::string out(text.size() * 4 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return out;
}

int menuItems()
{
    HWND window = findOpenMenuWindow();
    const HMENU menu = window ? reinterpret_cast<HMENU>(SendMessageW(window, 0x01E1, 0, 0)) : nullptr;  // MN_GETHMENU
    if (!menu) return puts("entries=0"), 1;
    const std::vector<MenuEntry> entries = readMenu(menu);
    printf("entries=%zu\n", entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        printf("entry_%zu=%s\n", i, utf8(entries[i].label).c_str());
        for (std::size_t j = 0; j < entries[i].items.size(); ++j) {
            const MenuEntry& item = entries[i].items[j];
            printf("entry_%zu_%zu=%s %u %s\n", i, j, utf8(item.label).c_str(), item.id,
                   (item.state & MF_GRAYED) ? "greyed" : "plain");
        }
    }
    return 0;
}

int menuKeys(int count, wchar_t** keys)
{
    for (int i = 0; i < count; ++i) {
        const std::wstring k = keys[i];
        const UINT vk = k == L"DOWN" ? VK_DOWN : k == L"UP" ? VK_UP : k == L"RIGHT" ? VK_RIGHT
                      : k == L"LEFT" ? VK_LEFT : k == L"RETURN" ? VK_RETURN : k == L"ESCAPE" ? VK_ESCAPE : 0;
        if (!vk) return fwprintf(stderr, L"unknown key %ls\n", keys[i]), 2;
        pressMenuKey(vk);
    }
    return 0;
}

int waitGone(DWORD timeout)
{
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

// Among the program manager's children (the newer tree): 1 when w stands right below the icon
// view (only views between them), and 1 when the shell's WorkerW child lies below it.
void printZOrder(int index, HWND w)
{
    bool rightBelow = false, workerBelow = false;
    for (HWND s = GetWindow(w, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV)) {
        if (isView(s)) continue;
        rightBelow = className(s) == L"SHELLDLL_DefView";
        break;
    }
    for (HWND s = GetWindow(w, GW_HWNDNEXT); s; s = GetWindow(s, GW_HWNDNEXT))
        workerBelow = workerBelow || className(s) == L"WorkerW";
    printf("view_%d_below_icon_view=%d\nview_%d_above_worker=%d\nview_%d_layered=%d\n", index, rightBelow ? 1 : 0,
           index, workerBelow ? 1 : 0, index, (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED) ? 1 : 0);
}

void printViewsUnder(HWND parent, int& count) {
    for (HWND w = FindWindowExW(parent, nullptr, nullptr, L"Wallpaper"); w; w = FindWindowExW(parent, w, nullptr, L"Wallpaper")) {
        RECT r{};
        GetWindowRect(w, &r);
        printf("view_%d=%ldx%ld%+ld%+ld\nview_%d_parent=%s\nview_%d_hwnd=%llu\n", count, r.right - r.left,
               r.bottom - r.top, r.left, r.top, count, parentKind(w).c_str(), count, handleValue(w));
        if (parent) printZOrder(count, w);
        ++count;
    }
}

int monitorViews() {
    int monitors = 0, views = 0;
    EnumDisplayMonitors(nullptr, nullptr, printMonitor, reinterpret_cast<LPARAM>(&monitors));
    printViewsUnder(nullptr, views);
    if (HWND progman = FindWindowA("progman", "Program Manager")) printViewsUnder(progman, views);
    for (HWND w = FindWindowExW(nullptr, nullptr, L"WorkerW", nullptr); w; w = FindWindowExW(nullptr, w, L"WorkerW", nullptr))
        printViewsUnder(w, views);
    printf("monitors=%d\nviews=%d\n", monitors, views);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return fputs("usage: win_probe COMMAND [ARGS]\n", stderr), 2;
    const std::wstring command = argv[1];
    const DWORD ms = argc > 2 ? static_cast<DWORD>(_wtoi(argv[2])) : 10000;
    HWND view = findView();
    if (command == L"watch-start") {
        const std::wstring parent = argc > 3 ? argv[3] : L"";
        return watchStart(ms, std::string(parent.begin(), parent.end()));
    }
    if (command == L"wait-placed") {
        HWND notThis = argc > 3 ? reinterpret_cast<HWND>(static_cast<uintptr_t>(_wtoi64(argv[3]))) : nullptr;
        return waitPlaced(ms, notThis);
    }
    if (command == L"newer-tree") return newerTree();
    if (command == L"zorder-start") {
        if (argc < 4) return 2;
        std::vector<DWORD> times;
        for (int i = 4; i < argc; ++i) times.push_back(static_cast<DWORD>(_wtoi(argv[i])));
        return zorderStart(argv[2], static_cast<DWORD>(_wtoi(argv[3])), times);
    }
    if (command == L"zorder-hold") return sampleZOrder(now(), ms, {});
    if (command == L"wait-fit") return waitFit(ms, argc > 4 ? _wtoi(argv[3]) : 0, argc > 4 ? _wtoi(argv[4]) : 0);
    if (command == L"shell") return shellCommand(argc - 2, argv + 2);
    if (command == L"state") return state();
    if (command == L"tray-icons") return trayIcons();
    if (command == L"views") return views();
    if (command == L"max-views") return maxViews(ms);
    if (command == L"menu-open") return menuOpen(ms);
    if (command == L"menu-closed") return menuClosed(ms);
    if (command == L"menu-keys") return menuKeys(argc - 2, argv + 2);
    if (command == L"menu-items") return menuItems();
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
        HWND shell = FindWindowA("progman", "Program Manager");
        if (!shell) shell = FindWindowW(L"NimboTestOtherOwner", nullptr);
        return shell && PostMessageW(shell, WM_CLOSE, 0, 0) ? 0 : 1;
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
