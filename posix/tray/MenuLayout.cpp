#include "MenuLayout.h"

MenuLayout::MenuLayout(const TrayMenu& menu)
{
    _items.push_back(MenuItem{});
    for (const TrayMenu::Group& group : menu.groups) {
        const int32_t submenu = add(MenuItem{MenuItem::Kind::Submenu, dbusMenuLabel(group.label), -1, {}}, 0);
        for (const TrayMenu::Row& row : group.rows)
            add(MenuItem{MenuItem::Kind::Wallpaper, dbusMenuLabel(row.label), row.wallpaper, {}}, submenu);
    }
    add(MenuItem{MenuItem::Kind::Separator, {}, -1, {}}, 0);
    add(MenuItem{MenuItem::Kind::Exit, dbusMenuLabel(menu.exitLabel), -1, {}}, 0);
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
