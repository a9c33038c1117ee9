/*
 * Keeps one PowerState current from two bus services over a single sd-bus connection. open()
 * registers the signal matches and sends the first questions; replies and signals then run the
 * static handlers from inside dispatch(), which find the object through the userdata pointer. The
 * handlers feed setOnBattery() and setProfile(), whose changes gather in one flag until
 * takeChange() clears it. The caller asks for the descriptor, events and timeout anew before each
 * wait, since they depend on what the connection is doing.
 */
#include "UPowerClient.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdint>
#include <cstring>

namespace {

const char* const kUPower = "org.freedesktop.UPower";
const char* const kUPowerPath = "/org/freedesktop/UPower";
// power-profiles-daemon's first name, which its later versions keep beside the new one.
const char* const kProfiles = "net.hadess.PowerProfiles";
const char* const kProfilesPath = "/net/hadess/PowerProfiles";
const char* const kProperties = "org.freedesktop.DBus.Properties";

// Reads a variant holding one value of type (a one-letter signature) into out.
bool readVariant(sd_bus_message* message, char type, void* out)
{
    const char signature[2] = {type, '\0'};
    // A variant of another type is refused here and out stays untouched. A string comes out as a
    // pointer into the message, good only while the message lives.
    if (sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, signature) <= 0)
        return false;
    const bool read = sd_bus_message_read_basic(message, type, out) > 0;
    sd_bus_message_exit_container(message);
    return read;
}

} // namespace

struct UPowerClient::Handlers {
    static int onBatteryReply(sd_bus_message* reply, void* userdata, sd_bus_error*);
    static int onProfileReply(sd_bus_message* reply, void* userdata, sd_bus_error*);
    static int onPropertiesChanged(sd_bus_message* message, void* userdata, sd_bus_error*);
    static int onOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*);
};

UPowerClient::~UPowerClient()
{
    // Closing the connection also drops the floating slots, so no handler can run later with a
    // dangling userdata. A null bus is accepted.
    sd_bus_flush_close_unref(_bus);
}

bool UPowerClient::open(const std::string& address, std::string& error)
{
    int result = 0;
    if (address.empty()) {
        result = sd_bus_open_system(&_bus);
    } else if ((result = sd_bus_new(&_bus)) >= 0) {
        sd_bus_set_address(_bus, address.c_str());
        // Makes sd_bus_start() greet a message bus with Hello instead of talking to a direct peer;
        // address and mode must be set before the start.
        sd_bus_set_bus_client(_bus, 1);
        result = sd_bus_start(_bus);
    }
    if (result < 0) {
        error = std::string("no system bus: ") + std::strerror(-result);
        // The call returns null, so fd(), events() and the timeout afterwards see that there is no
        // connection.
        _bus = sd_bus_flush_close_unref(_bus);
        return false;
    }
    // Floating slots: they live as long as the connection.
    sd_bus_match_signal_async(_bus, nullptr, kUPower, kUPowerPath, kProperties, "PropertiesChanged",
                              Handlers::onPropertiesChanged, nullptr, this);
    sd_bus_match_signal_async(_bus, nullptr, kProfiles, kProfilesPath, kProperties, "PropertiesChanged",
                              Handlers::onPropertiesChanged, nullptr, this);
    sd_bus_add_match_async(_bus, nullptr,
                           "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                           "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.freedesktop.UPower'",
                           Handlers::onOwnerChanged, nullptr, this);
    sd_bus_add_match_async(_bus, nullptr,
                           "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                           "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='net.hadess.PowerProfiles'",
                           Handlers::onOwnerChanged, nullptr, this);
    // Asked after the matches are queued on the same connection, so a change that follows the
    // answer is heard as a signal and not lost in between.
    askUPower();
    askProfiles();
    return true;
}

void UPowerClient::askUPower()
{
    sd_bus_call_method_async(_bus, nullptr, kUPower, kUPowerPath, kProperties, "Get", Handlers::onBatteryReply, this, "ss",
                             kUPower, "OnBattery");
}

void UPowerClient::askProfiles()
{
    sd_bus_call_method_async(_bus, nullptr, kProfiles, kProfilesPath, kProperties, "Get", Handlers::onProfileReply, this, "ss",
                             kProfiles, "ActiveProfile");
}

int UPowerClient::fd() const
{
    // poll() skips an entry whose descriptor is negative, so -1 can go into the wait as it is.
    return _bus ? sd_bus_get_fd(_bus) : -1;
}

short UPowerClient::events() const
{
    const int events = _bus ? sd_bus_get_events(_bus) : 0;
    return static_cast<short>(events > 0 ? events : POLLIN);
}

long long UPowerClient::microsecondsUntilTimeout() const
{
    // sd-bus gives an absolute CLOCK_MONOTONIC time in microseconds, with UINT64_MAX for no
    // deadline, so the clock read below must be the same one.
    uint64_t deadline = UINT64_MAX;
    if (!_bus || sd_bus_get_timeout(_bus, &deadline) < 0 || deadline == UINT64_MAX)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowUsec = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
    // With now at 12345678 and a deadline of 12500000 the wait is 154322. The comparison comes
    // first because the unsigned difference would wrap once the deadline has passed; 0 then makes
    // PowerWatch::update() dispatch even without readable data.
    return deadline > nowUsec ? static_cast<long long>(deadline - nowUsec) : 0;
}

bool UPowerClient::dispatch()
{
    if (!_bus)
        return false;
    int result = 0;
    // Each call handles at most one step. Messages already read into sd-bus's queue do not make
    // the descriptor readable again, so the queue is emptied here.
    while ((result = sd_bus_process(_bus, nullptr)) > 0) {
    }
    return result >= 0;
}

bool UPowerClient::takeChange()
{
    const bool changed = _changed;
    _changed = false;
    return changed;
}

void UPowerClient::setOnBattery(bool onBattery)
{
    const PowerSource source = onBattery ? PowerSource::Battery : PowerSource::Mains;
    // Keeps an earlier change that was not yet taken; a value equal to the stored one raises
    // nothing.
    _changed = _changed || source != _state.source;
    _state.source = source;
}

void UPowerClient::setProfile(const char* profile)
{
    // Any other profile, the empty string included, means no saver.
    const bool saver = std::strcmp(profile, "power-saver") == 0;
    _changed = _changed || saver != _state.saver;
    _state.saver = saver;
}

int UPowerClient::Handlers::onBatteryReply(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    auto* self = static_cast<UPowerClient*>(userdata);
    // An int, not a bool: sd-bus writes a D-Bus boolean as an int.
    int onBattery = 0;
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        // Any other error (a UPower too old to have the property, a policy that refuses us) is
        // as good as no UPower: the kernel's files still tell the source.
        self->_absent = true;
        return 0;
    }
    if (readVariant(reply, SD_BUS_TYPE_BOOLEAN, &onBattery)) {
        // After UPower returns to the bus, answered() becomes true again at this reply, not at its
        // arrival, so the files stay in charge until a fresh value is here.
        self->_answered = true;
        self->_absent = false;
        self->setOnBattery(onBattery != 0);
    }
    return 0;
}

int UPowerClient::Handlers::onProfileReply(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    auto* self = static_cast<UPowerClient*>(userdata);
    const char* profile = nullptr;
    if (!sd_bus_message_is_method_error(reply, nullptr) && readVariant(reply, SD_BUS_TYPE_STRING, &profile))
        self->setProfile(profile);
    return 0;
}

int UPowerClient::Handlers::onPropertiesChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    auto* self = static_cast<UPowerClient*>(userdata);
    const char* interface = nullptr;
    if (sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &interface) <= 0 ||
        sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}") <= 0)
        return 0;
    // Both PropertiesChanged matches lead to this handler; the interface name tells whose
    // properties these are.
    const bool upower = std::strcmp(interface, kUPower) == 0;
    const bool profiles = std::strcmp(interface, kProfiles) == 0;
    while (sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* name = nullptr;
        sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &name);
        int onBattery = 0;
        const char* profile = nullptr;
        if (upower && name && std::strcmp(name, "OnBattery") == 0 &&
            readVariant(message, SD_BUS_TYPE_BOOLEAN, &onBattery)) {
            self->setOnBattery(onBattery != 0);
        } else if (profiles && name && std::strcmp(name, "ActiveProfile") == 0 &&
                   readVariant(message, SD_BUS_TYPE_STRING, &profile)) {
            self->setProfile(profile);
        } else {
            // The value must be consumed, or the dictionary entry could not be left and the loop
            // would stall on it.
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    return 0;
}

int UPowerClient::Handlers::onOwnerChanged(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    auto* self = static_cast<UPowerClient*>(userdata);
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0)
        return 0;
    // The signal carries the name, its old owner and its new one; an empty new owner means the
    // service left.
    const bool arrived = after && *after;
    if (std::strcmp(name, kUPower) == 0) {
        if (arrived) {
            self->askUPower();
        } else {
            // The last source stays in _state, but answered() is now false, so PowerWatch takes
            // the source from the files.
            self->_absent = true;
        }
    } else if (std::strcmp(name, kProfiles) == 0) {
        if (arrived)
            self->askProfiles();
        else
            self->setProfile("");  // no daemon, no power-saver profile
    }
    return 0;
}
