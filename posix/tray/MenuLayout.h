#pragma once

// The tray menu as DBusMenu sees it: a tree of items, each with an id that never changes while
// the program runs (the root is 0, then every item in menu order), its label in DBusMenu's
// notation, and what choosing it does. Plain data, no bus.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Tray.h"

struct MenuItem {
    enum class Kind { Root, Submenu, Wallpaper, Separator, Exit };
    Kind kind = Kind::Root;
    std::string label;  // DBusMenu's notation: "_" before the mnemonic, "__" for an underscore
    int32_t wallpaper = -1;
    std::vector<int32_t> children;  // ids, in menu order
};

class MenuLayout {
public:
    explicit MenuLayout(const TrayMenu& menu);

    // The item with that id, or null.
    const MenuItem* item(int32_t id) const;
    std::size_t size() const { return _items.size(); }

private:
    int32_t add(MenuItem item, int32_t parent);
    std::vector<MenuItem> _items;
};

// A label with "&" mnemonics ("&&" a plain "&") in DBusMenu's notation, where "_" marks the
// mnemonic and "__" is a plain underscore: "&Clouds_2D" is "_Clouds__2D".
std::string dbusMenuLabel(std::string_view label);
