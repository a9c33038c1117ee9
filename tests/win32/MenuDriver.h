#pragma once

// Drives a popup menu that another thread is tracking: TrackPopupMenu blocks
// its caller until the menu ends, so the test's main thread opens the menu
// and this helper, on a thread of its own, finds the menu window (class
// "#32768"), reads the menu it shows and presses keys in it.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct MenuEntry {
    std::wstring label;
    UINT id = 0;
    UINT type = 0;   // MFT_* flags
    UINT state = 0;  // MFS_* flags
    std::vector<MenuEntry> items;  // a submenu's entries
    bool isSubmenu = false;
};

struct OpenedMenu {
    bool seen = false;
    std::vector<MenuEntry> entries;
    std::vector<HMENU> handles;  // the top menu, then its submenus
};

// The visible menu window in front, or null.
HWND findOpenMenuWindow();

// Reads a menu and its submenus through the menu handle.
std::vector<MenuEntry> readMenu(HMENU menu, std::vector<HMENU>* handles = nullptr);

// Keys that choose the entry with this label from a freshly opened menu
// (nothing selected): Down to its top-level entry, Right into the submenu,
// Down to the item, Return. Empty when no entry has that label.
std::vector<UINT> keysToChoose(const std::vector<MenuEntry>& entries, const std::wstring& label);

// Posts a key press and release to the menu in front.
void pressMenuKey(UINT vk);

class MenuDriver {
public:
    using Plan = std::function<std::vector<UINT>(const OpenedMenu&)>;

    // Waits up to waitMs for a menu to open, reads it, presses the keys the
    // plan gives for it, and stops.
    explicit MenuDriver(Plan plan, DWORD waitMs = 10000);
    ~MenuDriver();
    MenuDriver(const MenuDriver&) = delete;
    MenuDriver& operator=(const MenuDriver&) = delete;

    // Stops waiting and returns what was seen.
    OpenedMenu finish();

private:
    std::atomic<bool> stop_{false};
    OpenedMenu opened_;
    std::thread thread_;
};

// Plans for the common cases.
MenuDriver::Plan dismissMenu();
MenuDriver::Plan chooseMenuEntry(const std::wstring& label);
