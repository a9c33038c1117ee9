#include "MenuDriver.h"

#include <iterator>

namespace {
// MN_GETHMENU: the menu window's menu handle.
constexpr UINT kGetMenuHandle = 0x01E1;
}

HWND findOpenMenuWindow() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
        if (IsWindowVisible(w)) return w;
    }
    return nullptr;
}

std::vector<MenuEntry> readMenu(HMENU menu, std::vector<HMENU>* handles) {
    std::vector<MenuEntry> entries;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = static_cast<UINT>(std::size(text));
        if (!GetMenuItemInfoW(menu, i, TRUE, &info)) continue;
        MenuEntry entry;
        entry.label = text;
        entry.id = info.wID;
        entry.type = info.fType;
        entry.state = info.fState;
        if (info.hSubMenu) {
            entry.isSubmenu = true;
            if (handles) handles->push_back(info.hSubMenu);
            entry.items = readMenu(info.hSubMenu, handles);
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<UINT> keysToChoose(const std::vector<MenuEntry>& entries, const std::wstring& label) {
    std::vector<UINT> keys;
    for (const MenuEntry& entry : entries) {
        // Down skips separators, so each selectable entry is one press further.
        if (entry.type & MFT_SEPARATOR) continue;
        keys.push_back(VK_DOWN);
        if (entry.label == label) {
            keys.push_back(VK_RETURN);
            return keys;
        }
        for (size_t i = 0; i < entry.items.size(); ++i) {
            if (entry.items[i].label != label) continue;
            keys.push_back(VK_RIGHT);  // opens the submenu on its first item
            keys.insert(keys.end(), i, VK_DOWN);
            keys.push_back(VK_RETURN);
            return keys;
        }
    }
    return {};
}

void pressMenuKey(UINT vk) {
    if (HWND menu = findOpenMenuWindow()) {
        PostMessageW(menu, WM_KEYDOWN, vk, 1);
        PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
    }
    // A submenu window appears only once its key has been handled.
    Sleep(40);
}

MenuDriver::MenuDriver(Plan plan, DWORD waitMs) {
    thread_ = std::thread([this, plan, waitMs] {
        const DWORD start = GetTickCount();
        HWND window = nullptr;
        while (!stop_ && GetTickCount() - start < waitMs && !(window = findOpenMenuWindow())) Sleep(5);
        if (!window) return;
        // The owner thread is in the menu's modal loop, which answers sent messages.
        DWORD_PTR menu = 0;
        SendMessageTimeoutW(window, kGetMenuHandle, 0, 0, SMTO_ABORTIFHUNG, 5000, &menu);
        opened_.seen = true;
        opened_.handles.push_back(reinterpret_cast<HMENU>(menu));
        opened_.entries = readMenu(reinterpret_cast<HMENU>(menu), &opened_.handles);
        for (UINT vk : plan(opened_)) pressMenuKey(vk);
        // Keys that missed must not leave the test's main thread stuck in the
        // menu: close whatever is still open.
        for (int i = 0; i < 200 && findOpenMenuWindow(); ++i) {
            if (i % 25 == 24) pressMenuKey(VK_ESCAPE);
            Sleep(10);
        }
    });
}

MenuDriver::~MenuDriver() {
    if (thread_.joinable()) finish();
}

OpenedMenu MenuDriver::finish() {
    stop_ = true;
    thread_.join();
    return opened_;
}

MenuDriver::Plan dismissMenu() {
    return [](const OpenedMenu&) { return std::vector<UINT>{VK_ESCAPE}; };
}

MenuDriver::Plan chooseMenuEntry(const std::wstring& label) {
    return [label](const OpenedMenu& menu) {
        std::vector<UINT> keys = keysToChoose(menu.entries, label);
        // An unknown label must not leave the menu open and the test hung.
        return keys.empty() ? std::vector<UINT>{VK_ESCAPE} : keys;
    };
}
