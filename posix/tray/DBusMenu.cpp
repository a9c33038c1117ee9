// The menu on the bus (com.canonical.dbusmenu at /StatusNotifierItem/Menu): the bar asks for the
// layout when it opens the menu and sends an event when an item is clicked. Only the user's own
// wallpapers change: they are read again whenever a bar asks for the layout or is about to show
// the menu, and after one is chosen (it may have been refused); a change bumps the revision and
// is signalled with LayoutUpdated, for the bars that keep the layout they read.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "TrayConnection.h"

namespace {

StatusNotifierTray::Connection& connectionOf(void* userdata)
{
    return *static_cast<StatusNotifierTray::Connection*>(userdata);
}

// An item's properties, as (name, value) pairs of a string or, without one, a boolean; what
// DBusMenu leaves out is its default (a standard item, enabled and visible).
struct Property {
    const char* name;
    const char* value;
    bool flag = false;
};

int appendValue(sd_bus_message* message, const Property& property)
{
    return property.value ? sd_bus_message_append(message, "v", "s", property.value)
                          : sd_bus_message_append(message, "v", "b", property.flag ? 1 : 0);
}

std::size_t propertiesOf(const MenuItem& item, Property (&out)[2])
{
    switch (item.kind) {
    case MenuItem::Kind::Root:
        out[0] = {"children-display", "submenu"};
        return 1;
    case MenuItem::Kind::Submenu:
        out[0] = {"label", item.label.c_str()};
        out[1] = {"children-display", "submenu"};
        return 2;
    case MenuItem::Kind::Separator:
        out[0] = {"type", "separator"};
        return 1;
    case MenuItem::Kind::Wallpaper:
    case MenuItem::Kind::OwnWallpaper:
    case MenuItem::Kind::Exit:
        out[0] = {"label", item.label.c_str()};
        if (item.enabled)
            return 1;
        out[1] = {"enabled", nullptr, false};
        return 2;
    }
    return 0;
}

// An empty list of names asks for every property.
bool wanted(char** names, const char* name)
{
    if (!names || !*names)
        return true;
    for (char** n = names; *n; ++n)
        if (!std::strcmp(*n, name))
            return true;
    return false;
}

int appendProperties(sd_bus_message* reply, const MenuItem& item, char** names)
{
    Property properties[2];
    const std::size_t count = propertiesOf(item, properties);
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    for (std::size_t i = 0; i < count && r >= 0; ++i) {
        if (!wanted(names, properties[i].name))
            continue;
        r = sd_bus_message_open_container(reply, 'e', "sv");
        if (r >= 0)
            r = sd_bus_message_append(reply, "s", properties[i].name);
        if (r >= 0)
            r = appendValue(reply, properties[i]);
        if (r >= 0)
            r = sd_bus_message_close_container(reply);
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

// (ia{sv}av): the item, its properties and, depth levels down (-1: all), its children.
int appendItem(sd_bus_message* reply, const MenuLayout& layout, int32_t id, int32_t depth, char** names)
{
    const MenuItem& item = *layout.item(id);
    int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
    if (r >= 0)
        r = sd_bus_message_append(reply, "i", id);
    if (r >= 0)
        r = appendProperties(reply, item, names);
    if (r >= 0)
        r = sd_bus_message_open_container(reply, 'a', "v");
    if (depth != 0) {
        for (int32_t child : item.children) {
            if (r >= 0)
                r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
            if (r >= 0)
                r = appendItem(reply, layout, child, depth < 0 ? depth : depth - 1, names);
            if (r >= 0)
                r = sd_bus_message_close_container(reply);
        }
    }
    if (r >= 0)
        r = sd_bus_message_close_container(reply);
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

int unknownItem(sd_bus_error* error)
{
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item has that id");
}

// What a click on the item does; false for an id that names no item.
bool clicked(StatusNotifierTray::Connection& tray, int32_t id)
{
    const MenuItem* item = tray.layout.item(id);
    if (!item)
        return false;
    if (item->kind == MenuItem::Kind::Wallpaper) {
        tray.actions.showOnEveryMonitor(item->wallpaper);
    } else if (item->kind == MenuItem::Kind::OwnWallpaper) {
        tray.actions.showOwnOnEveryMonitor(static_cast<std::size_t>(item->wallpaper));
        tray.refreshOwnWallpapers();
    } else if (item->kind == MenuItem::Kind::Exit)
        tray.actions.exit();
    return true;
}

// GetLayout(parentId, recursionDepth, propertyNames) -> (revision, layout)
int getLayout(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    StatusNotifierTray::Connection& tray = connectionOf(userdata);
    int32_t parent = 0;
    int32_t depth = 0;
    int r = sd_bus_message_read(message, "ii", &parent, &depth);
    if (r < 0)
        return r;
    char** names = nullptr;
    r = sd_bus_message_read_strv(message, &names);
    if (r < 0)
        return r;
    tray.refreshOwnWallpapers();
    sd_bus_message* reply = nullptr;
    if (!tray.layout.item(parent))
        r = unknownItem(error);
    else
        r = sd_bus_message_new_method_return(message, &reply);
    if (r >= 0)
        r = sd_bus_message_append(reply, "u", tray.layoutRevision);
    if (r >= 0)
        r = appendItem(reply, tray.layout, parent, depth, names);
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    for (char** n = names; n && *n; ++n)
        free(*n);
    free(names);
    return r;
}

// GetGroupProperties(ids, propertyNames) -> [(id, properties)], for the ids that name items.
int getGroupProperties(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    const StatusNotifierTray::Connection& tray = connectionOf(userdata);
    const void* ids = nullptr;
    std::size_t bytes = 0;
    int r = sd_bus_message_read_array(message, 'i', &ids, &bytes);
    if (r < 0)
        return r;
    std::vector<int32_t> wantedIds(static_cast<const int32_t*>(ids), static_cast<const int32_t*>(ids) + bytes / 4);
    char** names = nullptr;
    r = sd_bus_message_read_strv(message, &names);
    if (r < 0)
        return r;
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(message, &reply);
    if (r >= 0)
        r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (int32_t id : wantedIds) {
        const MenuItem* item = tray.layout.item(id);
        if (!item || r < 0)
            continue;
        r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
        if (r >= 0)
            r = sd_bus_message_append(reply, "i", id);
        if (r >= 0)
            r = appendProperties(reply, *item, names);
        if (r >= 0)
            r = sd_bus_message_close_container(reply);
    }
    if (r >= 0)
        r = sd_bus_message_close_container(reply);
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    for (char** n = names; n && *n; ++n)
        free(*n);
    free(names);
    return r;
}

// GetProperty(id, name) -> value
int getProperty(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32_t id = 0;
    const char* name = nullptr;
    int r = sd_bus_message_read(message, "is", &id, &name);
    if (r < 0)
        return r;
    const MenuItem* item = connectionOf(userdata).layout.item(id);
    if (!item)
        return unknownItem(error);
    Property properties[2];
    const std::size_t count = propertiesOf(*item, properties);
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::strcmp(properties[i].name, name)) {
            sd_bus_message* reply = nullptr;
            r = sd_bus_message_new_method_return(message, &reply);
            if (r >= 0)
                r = appendValue(reply, properties[i]);
            if (r >= 0)
                r = sd_bus_send(nullptr, reply, nullptr);
            sd_bus_message_unref(reply);
            return r;
        }
    }
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "the item has no property %s", name);
}

// Event(id, eventId, data, timestamp). The reply goes out before the choice is carried out, so
// the bar is not kept waiting while a wallpaper is built.
int event(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    StatusNotifierTray::Connection& tray = connectionOf(userdata);
    int32_t id = 0;
    const char* kind = nullptr;
    int r = sd_bus_message_read(message, "is", &id, &kind);
    if (r < 0)
        return r;
    if (!tray.layout.item(id))
        return unknownItem(error);
    const bool click = !std::strcmp(kind, "clicked");
    r = sd_bus_reply_method_return(message, "");
    if (r >= 0 && click)
        clicked(tray, id);
    return r;
}

// EventGroup([(id, eventId, data, timestamp)]) -> the ids that name no item
int eventGroup(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    StatusNotifierTray::Connection& tray = connectionOf(userdata);
    std::vector<int32_t> clicks;
    std::vector<int32_t> unknown;
    int r = sd_bus_message_enter_container(message, 'a', "(isvu)");
    while (r >= 0 && (r = sd_bus_message_enter_container(message, 'r', "isvu")) > 0) {
        int32_t id = 0;
        const char* kind = nullptr;
        r = sd_bus_message_read(message, "is", &id, &kind);
        if (r >= 0) {
            if (!tray.layout.item(id))
                unknown.push_back(id);
            else if (!std::strcmp(kind, "clicked"))
                clicks.push_back(id);
            r = sd_bus_message_skip(message, "vu");
        }
        if (r >= 0)
            r = sd_bus_message_exit_container(message);
    }
    if (r < 0)
        return r;
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(message, &reply);
    if (r >= 0)
        r = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32_t));
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    for (int32_t id : clicks)
        clicked(tray, id);
    return r;
}

// AboutToShow(id) -> whether the layout must be read again: when the user's own wallpapers changed.
int aboutToShow(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    StatusNotifierTray::Connection& tray = connectionOf(userdata);
    int32_t id = 0;
    const int r = sd_bus_message_read(message, "i", &id);
    if (r < 0)
        return r;
    const bool changed = tray.refreshOwnWallpapers();
    if (!tray.layout.item(id))
        return unknownItem(error);
    return sd_bus_reply_method_return(message, "b", changed ? 1 : 0);
}

// AboutToShowGroup(ids) -> (ids to update, ids that name no item). A change of the user's own
// wallpapers updates the whole menu, from the root.
int aboutToShowGroup(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    StatusNotifierTray::Connection& tray = connectionOf(userdata);
    const void* ids = nullptr;
    std::size_t bytes = 0;
    int r = sd_bus_message_read_array(message, 'i', &ids, &bytes);
    if (r < 0)
        return r;
    const int32_t updated[] = {0};
    const std::size_t updates = tray.refreshOwnWallpapers() ? 1 : 0;
    std::vector<int32_t> unknown;
    for (std::size_t i = 0; i < bytes / 4; ++i) {
        const int32_t id = static_cast<const int32_t*>(ids)[i];
        if (!tray.layout.item(id))
            unknown.push_back(id);
    }
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(message, &reply);
    if (r >= 0)
        r = sd_bus_message_append_array(reply, 'i', updated, updates * sizeof(int32_t));
    if (r >= 0)
        r = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32_t));
    if (r >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int getVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "u", 3u);
}

int getText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", !std::strcmp(property, "TextDirection") ? "ltr" : "normal");
}

int getNoPaths(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "as", 0);
}

} // namespace

bool StatusNotifierTray::Connection::refreshOwnWallpapers()
{
    if (!layout.setOwnWallpapers(actions.ownWallpapers()))
        return false;
    ++layoutRevision;
    // Parent 0: the whole menu. A bar that misses the signal still reads the new layout next time.
    if (bus)
        sd_bus_emit_signal(bus, kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated", "ui", layoutRevision, 0);
    return true;
}

const sd_bus_vtable kDBusMenuVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", getVersion, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", getNoPaths, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", getLayout, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", getGroupProperties, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetProperty", "is", "v", getProperty, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Event", "isvu", "", event, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", eventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShow", "i", "b", aboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", aboutToShowGroup, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};
