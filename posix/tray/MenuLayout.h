#pragma once

// The tray menu as DBusMenu sees it: a tree of items, each with an id, its label in DBusMenu's
// notation, and what choosing it does. Plain data, no bus.
//
// The fixed items' ids never change while the program runs: the root is 0, then every item of
// the groups, the separator and exit in menu order. The user's own wallpapers come after them in
// ids (their submenu, then its rows) though their submenu sits after the groups in the menu, and
// are numbered afresh whenever their list changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Tray.h"

struct MenuItem {
    enum class Kind { Root, Submenu, Wallpaper, OwnWallpaper, Separator, Exit };
    Kind kind = Kind::Root;
    std::string label;  // DBusMenu's notation: "_" before the mnemonic, "__" for an underscore
    int32_t wallpaper = -1;  // a Wallpaper's index; an OwnWallpaper's place in its list
    bool enabled = true;
    std::vector<int32_t> children;  // ids, in menu order
};

class MenuLayout {
public:
    explicit MenuLayout(const TrayMenu& menu);

    // The item with that id, or null.
    const MenuItem* item(int32_t id) const;
    std::size_t size() const { return _items.size(); }

    // Lists the user's own wallpapers (at most kMaxOwnRows of them) in their submenu, or drops
    // the submenu when there are none. True when the menu changed.
    bool setOwnWallpapers(const std::vector<TrayOwnRow>& rows);
    static constexpr std::size_t kMaxOwnRows = 500;

private:
    int32_t add(MenuItem item, int32_t parent);
    std::vector<MenuItem> _items;
    std::string _ownLabel;
    std::size_t _fixedItems = 0;   // the ids below are the fixed items'
    std::size_t _groups = 0;       // the root's first children
    std::vector<TrayOwnRow> _own;  // as last listed
};

// A plain name in DBusMenu's notation: only its underscores are doubled.
std::string dbusMenuPlainLabel(std::string_view name);

// A label with "&" mnemonics ("&&" a plain "&") in DBusMenu's notation, where "_" marks the
// mnemonic and "__" is a plain underscore: "&Clouds_2D" is "_Clouds__2D".
std::string dbusMenuLabel(std::string_view label);
