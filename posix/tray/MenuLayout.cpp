/*
 * Keeps the tray menu as a flat vector in which an item's id is its index, with the tree held only
 * in the lists of child ids. The constructor lays down the root, the groups, the separator and
 * exit once; setOwnWallpapers() later cuts the vector back to that fixed part and appends the
 * user's rows afresh, so the fixed ids hold. Labels are put into DBusMenu's notation before they
 * are stored.
 */
#include "MenuLayout.h"

#include <algorithm>

MenuLayout::MenuLayout(const TrayMenu& menu)
{
    _items.push_back(MenuItem{});
    for (const TrayMenu::Group& group : menu.groups) {
        const int32_t submenu = add(MenuItem{MenuItem::Kind::Submenu, dbusMenuLabel(group.label), -1, true, {}}, 0);
        for (const TrayMenu::Row& row : group.rows)
            add(MenuItem{MenuItem::Kind::Wallpaper, dbusMenuLabel(row.label), row.wallpaper, true, {}}, submenu);
    }
    _groups = menu.groups.size();
    add(MenuItem{MenuItem::Kind::Separator, {}, -1, true, {}}, 0);
    add(MenuItem{MenuItem::Kind::Exit, dbusMenuLabel(menu.exitLabel), -1, true, {}}, 0);
    _fixedItems = _items.size();
    _ownLabel = dbusMenuLabel(menu.ownLabel);
}

bool MenuLayout::setOwnWallpapers(const std::vector<TrayOwnRow>& rows)
{
    const std::size_t count = std::min(rows.size(), kMaxOwnRows);
    const auto same = [](const TrayOwnRow& a, const TrayOwnRow& b) { return a.label == b.label && a.enabled == b.enabled; };
    // Compared after the cap, so a change beyond row 500 counts as none. The equal sizes keep
    // std::equal inside rows.
    if (count == _own.size() && std::equal(_own.begin(), _own.end(), rows.begin(), same))
        return false;
    _own.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count));

    _items.resize(_fixedItems);
    std::vector<int32_t>& top = _items[0].children;
    const auto fixed = static_cast<int32_t>(_fixedItems);
    // The root must lose the ids just cut off, or it would list items that no longer exist.
    top.erase(std::remove_if(top.begin(), top.end(), [fixed](int32_t id) { return id >= fixed; }), top.end());
    if (_own.empty())
        return true;
    // add() may reallocate _items, so `top` is not to be used from here on.
    const int32_t submenu = add(MenuItem{MenuItem::Kind::Submenu, _ownLabel, -1, true, {}}, 0);
    // After the groups, before the separator and exit.
    std::vector<int32_t>& root = _items[0].children;
    // add() put the new id last. With two groups the root goes from 1, 4, 6, 7, 8 to 1, 4, 8, 6,
    // 7.
    root.pop_back();
    root.insert(root.begin() + static_cast<std::ptrdiff_t>(_groups), submenu);
    for (std::size_t place = 0; place < _own.size(); ++place)
        add(MenuItem{MenuItem::Kind::OwnWallpaper, dbusMenuPlainLabel(_own[place].label), static_cast<int32_t>(place),
                     _own[place].enabled, {}},
            submenu);
    return true;
}

int32_t MenuLayout::add(MenuItem item, int32_t parent)
{
    const auto id = static_cast<int32_t>(_items.size());
    _items.push_back(std::move(item));
    _items[static_cast<std::size_t>(parent)].children.push_back(id);
    return id;
}

const MenuItem* MenuLayout::item(int32_t id) const
{
    if (id < 0 || static_cast<std::size_t>(id) >= _items.size())
        return nullptr;
    return &_items[static_cast<std::size_t>(id)];
}

std::string dbusMenuLabel(std::string_view label)
{
    std::string out;
    out.reserve(label.size() + 2);
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (c == '_') {
            out += "__";
        } else if (c == '&' && i + 1 < label.size() && label[i + 1] == '&') {
            // "&&" has to be tested before the lone "&", or it would become a mnemonic mark.
            out += '&';
            ++i;
        } else if (c == '&' && i + 1 < label.size()) {
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

std::string dbusMenuPlainLabel(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 2);
    for (const char c : name) {
        out += c;
        if (c == '_')
            out += '_';
    }
    return out;
}
