// The item on the bus (org.kde.StatusNotifierItem at /StatusNotifierItem) and its place in the
// watcher's list: registered by object path, and again whenever org.kde.StatusNotifierWatcher
// changes hands, so a bar that starts, restarts or starts late still shows the icon.
//
// The path is the one a watcher assumes for a bare bus name: some watchers keep only the
// caller's name from a registration by path, and their hosts still find the item.

#include <time.h>

#include <cstring>

#include "TrayConnection.h"
#include "TrayPixmaps.h"

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Doubled after each refusal: 50, 100, 200, 400, 800 and 1600 ms, 3.15 s in all.
constexpr uint64_t kFirstRetryUs = 50000;
constexpr int kMaxRetries = 6;  // the last about 3 s after the first refusal
// The arg0 filter has the bus send only this name's changes; without it every client that joins or
// leaves the bus would wake the program.
constexpr const char* kWatcherMatch =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";

// The pointer is the one open() hands to sd-bus. The property entries have offset 0, so getters
// receive it unchanged, and it stays good because the Connection lives on the heap while only its
// unique_ptr moves.
StatusNotifierTray::Connection& connectionOf(void* userdata)
{
    return *static_cast<StatusNotifierTray::Connection*>(userdata);
}

// a(iiay): every size drawn, the bar picks the nearest to its own.
int appendPixmaps(sd_bus_message* reply)
{
    // Each step runs only while r is not negative, so the first failure skips the rest and its
    // code is what sd-bus gets back. The containers have to be opened and closed in the order of
    // the signature.
    int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    for (const TrayPixmap& pixmap : kTrayPixmaps) {
        if (r >= 0)
            r = sd_bus_message_open_container(reply, 'r', "iiay");
        if (r >= 0)
            r = sd_bus_message_append(reply, "ii", pixmap.size, pixmap.size);
        // Four bytes a pixel: a 16 x 16 picture takes 1024, and argb must hold that many. The cast
        // comes first so that the product is computed as std::size_t.
        if (r >= 0)
            r = sd_bus_message_append_array(reply, 'y', pixmap.argb, static_cast<std::size_t>(pixmap.size) * pixmap.size * 4);
        if (r >= 0)
            r = sd_bus_message_close_container(reply);
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

int appendNoPixmaps(sd_bus_message* reply)
{
    // The 0 is the number of array elements, so no further arguments are read.
    return sd_bus_message_append(reply, "a(iiay)", 0);
}

int getText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
            sd_bus_error*)
{
    const StatusNotifierTray::Connection& tray = connectionOf(userdata);
    // Properties that have no branch below (OverlayIconName, AttentionIconName,
    // AttentionMovieName) answer with this initial value. A new "s" entry in the table that uses
    // this getter needs its own branch to say anything else.
    const char* value = "";
    if (!std::strcmp(property, "Category"))
        value = "ApplicationStatus";
    else if (!std::strcmp(property, "Id"))
        value = "nimbo-wallpaper";
    else if (!std::strcmp(property, "Title"))
        value = tray.menu.title.c_str();
    else if (!std::strcmp(property, "Status"))
        value = "Active";
    else if (!std::strcmp(property, "IconName"))
        value = tray.menu.iconName.c_str();
    return sd_bus_message_append(reply, "s", value);
}

int getWindowId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "i", 0);
}

int getMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "o", kMenuPath);
}

// The icon is only a menu: any click opens it, there is nothing else to activate.
int getItemIsMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "b", 1);
}

int getIconPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return appendPixmaps(reply);
}

int getNoPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return appendNoPixmaps(reply);
}

// (sa(iiay)ss): the tooltip's icon name, pixmaps, title and text.
int getToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
               sd_bus_error*)
{
    // The fields must be appended in exactly this order, as the signature has them; the pixmap
    // array cannot be left out, only sent with no elements.
    int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
    if (r >= 0)
        r = sd_bus_message_append(reply, "s", "");
    if (r >= 0)
        r = appendNoPixmaps(reply);
    if (r >= 0)
        r = sd_bus_message_append(reply, "ss", connectionOf(userdata).menu.title.c_str(), "");
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

// Activate, SecondaryActivate, ContextMenu and Scroll: the bar opens the menu itself.
int ignoreRequest(sd_bus_message* message, void*, sd_bus_error*)
{
    // An answer without content still completes the call; a bar waiting for the reply would
    // otherwise sit until its time limit.
    return sd_bus_reply_method_return(message, "");
}

int watcherChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    // The signal carries the name, its old owner and its new one. An empty new owner means the
    // watcher has left, and there is nobody to register with until the next signal.
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) >= 0 && newOwner && *newOwner) {
        StatusNotifierTray::Connection& tray = connectionOf(userdata);
        // A new owner gets the full number of retries, and a retry still waiting for the previous
        // one is dropped so that it does not register a second time.
        tray.retries = 0;
        tray.retryAtUs = 0;
        tray.registerWithWatcher();
    }
    return 0;
}

int onRegistrationReply(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    connectionOf(userdata).registrationAnswered(reply);
    return 0;
}

} // namespace

// sd-bus keeps a pointer to this table, so it has to outlive the connection. The CONST flag
// promises bars that a property keeps its value, so they may cache it: the title and icon name in
// TrayMenu must not be changed while the item is on the bus.
const sd_bus_vtable kStatusNotifierItemVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("WindowId", "i", getWindowId, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", getIconPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconName", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", getNoPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconName", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", getNoPixmap, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AttentionMovieName", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", getToolTip, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ItemIsMenu", "b", getItemIsMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Menu", "o", getMenu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("ContextMenu", "ii", "", ignoreRequest, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Activate", "ii", "", ignoreRequest, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", ignoreRequest, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", ignoreRequest, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

StatusNotifierTray::Connection::~Connection()
{
    close();
}

void StatusNotifierTray::Connection::close()
{
    // The slots go before the bus because each holds a reference to it. Every unref returns null,
    // so when process() has already closed after an error, the destructor's second close() finds
    // nothing left to do.
    registerSlot = sd_bus_slot_unref(registerSlot);
    watcherSlot = sd_bus_slot_unref(watcherSlot);
    menuSlot = sd_bus_slot_unref(menuSlot);
    itemSlot = sd_bus_slot_unref(itemSlot);
    // Flushing first sends the reply to a last choice (exit) before the connection goes.
    bus = sd_bus_flush_close_unref(bus);
}

void StatusNotifierTray::Connection::registrationAnswered(sd_bus_message* reply)
{
    // The call is over, so its slot goes, here from within its own callback; sd-bus holds a
    // reference of its own until the callback returns.
    registerSlot = sd_bus_slot_unref(registerSlot);
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (!error) {
        retries = 0;
        return;
    }
    // The two named errors mean that nobody owns the name, so asking again is pointless:
    // watcherChanged() registers when an owner appears. Any other refusal is retried until the
    // limit.
    if (sd_bus_error_has_names(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
        retries >= kMaxRetries)
        return;
    // The shift uses the count before it is raised: the first refusal waits 50 ms, the fourth 400
    // ms. Nothing is sent here; timeoutUs() shortens the program's wait to this moment and
    // process() then makes the call.
    retryAtUs = monotonicUs() + (kFirstRetryUs << retries);
    ++retries;
}

void StatusNotifierTray::Connection::registerWithWatcher()
{
    // Dropping the slot cancels a call still in flight, so a late refusal meant for an earlier
    // attempt cannot set a retry now.
    registerSlot = sd_bus_slot_unref(registerSlot);
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                                           "RegisterStatusNotifierItem");
    // No watcher is started on our behalf: one that comes later takes the name and is met then.
    if (r >= 0)
        r = sd_bus_message_set_auto_start(call, 0);
    if (r >= 0)
        r = sd_bus_message_append(call, "s", kItemPath);
    if (r >= 0)
        sd_bus_call_async(bus, &registerSlot, call, onRegistrationReply, this, 0);
    // The pending call holds what it needs of the message, so our reference is released either
    // way; if the message was never created, this unref of null does nothing.
    sd_bus_message_unref(call);
}

std::unique_ptr<StatusNotifierTray> StatusNotifierTray::open(TrayMenu menu, TrayActions& actions)
{
    // Built first because its address becomes the userdata of every registration below. On an
    // early return its destructor closes whatever was opened by then.
    auto connection = std::make_unique<Connection>(std::move(menu), actions);
    Connection& tray = *connection;
    if (sd_bus_open_user(&tray.bus) < 0)
        return nullptr;
    if (sd_bus_add_object_vtable(tray.bus, &tray.itemSlot, kItemPath, kItemInterface, kStatusNotifierItemVTable,
                                 &tray) < 0 ||
        sd_bus_add_object_vtable(tray.bus, &tray.menuSlot, kMenuPath, "com.canonical.dbusmenu", kDBusMenuVTable,
                                 &tray) < 0 ||
        sd_bus_add_match_async(tray.bus, &tray.watcherSlot, kWatcherMatch, watcherChanged, nullptr, &tray) < 0)
        return nullptr;
    // The match is asked for first, so a watcher that takes the name after this call is refused
    // is still seen.
    tray.registerWithWatcher();
    return std::unique_ptr<StatusNotifierTray>(new StatusNotifierTray(std::move(connection)));
}

StatusNotifierTray::StatusNotifierTray(std::unique_ptr<Connection> connection) : _connection(std::move(connection)) {}

// Defined here because Tray.h only declares Connection, and the unique_ptr needs the complete type
// to delete it.
StatusNotifierTray::~StatusNotifierTray() = default;

int StatusNotifierTray::fd() const
{
    return _connection->bus ? sd_bus_get_fd(_connection->bus) : -1;
}

short StatusNotifierTray::events() const
{
    const int events = _connection->bus ? sd_bus_get_events(_connection->bus) : 0;
    return static_cast<short>(events < 0 ? 0 : events);
}

// Read from the same clock as the deadlines of sd_bus_get_timeout(), so the two can be compared
// directly.
uint64_t monotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

long long StatusNotifierTray::timeoutUs() const
{
    // sd-bus gives an absolute time, not a duration, and UINT64_MAX when it has no deadline. The
    // earlier of that and our own retry wins.
    uint64_t until = UINT64_MAX;
    if (!_connection->bus || sd_bus_get_timeout(_connection->bus, &until) < 0)
        return -1;
    if (_connection->retryAtUs && _connection->retryAtUs < until)
        until = _connection->retryAtUs;
    if (until == UINT64_MAX)
        return -1;
    const uint64_t now = monotonicUs();
    // A deadline at 5,000,000 with the clock at 4,200,000 gives 800,000. One already past gives 0,
    // since the unsigned subtraction would wrap to a huge wait.
    return until <= now ? 0 : static_cast<long long>(until - now);
}

void StatusNotifierTray::process()
{
    if (!_connection->bus)
        return;
    if (_connection->retryAtUs && monotonicUs() >= _connection->retryAtUs) {
        // Cleared before the call so that one deadline makes one attempt; only another refusal
        // sets it again.
        _connection->retryAtUs = 0;
        _connection->registerWithWatcher();
    }
    int r = 0;
    // One sd_bus_process() call handles at most one message and returns a positive number while
    // there may be more, so it is repeated until 0. The handlers run inside it and share this
    // Connection, hence the second look at the bus.
    do {
        r = sd_bus_process(_connection->bus, nullptr);
    } while (r > 0 && _connection->bus);
    // After this fd() and timeoutUs() give -1 and events() gives 0, so the program's wait no
    // longer involves the tray.
    if (r < 0)
        _connection->close();
}
