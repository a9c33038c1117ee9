// UPower and power-profiles-daemon as a test plays them, on the bus whose address it is given:
// OnBattery and ActiveProfile, changed by lines on standard input ("battery", "mains",
// "power-saver", "balanced"), each change announced with PropertiesChanged as the real services
// do. It prints "ready" once it owns both names, and "ok" after each line it has acted on.
//
//   fake_upower BUS-ADDRESS

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The getters below read these two when a value is asked for, so a change takes effect by being
// stored here and then announced. The starting state is mains power and the balanced profile,
// which is what a client reads before any line has arrived.
bool onBattery = false;
std::string profile = "balanced";

int getOnBattery(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "b", onBattery ? 1 : 0);
}

int getProfile(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", profile.c_str());
}

const sd_bus_vtable upowerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("OnBattery", "b", getOnBattery, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable profilesTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ActiveProfile", "s", getProfile, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_upower BUS-ADDRESS\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    // The order matters: the address and the bus-client flag have to be set before sd_bus_start,
    // and both objects are in place before their names are requested, so whoever sees a name
    // appear can read its property at once. The first failing step ends the chain, and the program
    // exits with 1.
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/UPower", "org.freedesktop.UPower", upowerTable,
                                 nullptr) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles",
                                 profilesTable, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.UPower", 0) < 0 ||
        sd_bus_request_name(bus, "net.hadess.PowerProfiles", 0) < 0) {
        std::fprintf(stderr, "fake_upower: cannot serve on %s\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered in full, so without this flush the waiting test would not see
    // the word.
    std::fflush(stdout);
    std::string pending;
    for (;;) {
        // sd-bus is emptied first because messages it has already read into its own queue no
        // longer wake poll.
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
        if (poll(fds, 2, -1) < 0)
            return 1;
        if (!(fds[0].revents & (POLLIN | POLLHUP)))
            continue;
        char text[256];
        const ssize_t got = read(STDIN_FILENO, text, sizeof text);
        if (got <= 0)
            break;
        // A read may end in mid-line: after "battery\nma" the loop handles "battery" and leaves
        // "ma" for the next read to complete.
        pending.append(text, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line == "battery" || line == "mains") {
                // Stored before emitting, because sd_bus_emit_properties_changed calls the getter
                // for the value it puts in the signal.
                onBattery = line == "battery";
                sd_bus_emit_properties_changed(bus, "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery",
                                               static_cast<char*>(nullptr));
            } else if (line == "power-saver" || line == "balanced") {
                profile = line;
                sd_bus_emit_properties_changed(bus, "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles",
                                               "ActiveProfile", static_cast<char*>(nullptr));
            }
            // Flushed before the answer, so that the signal has left this process when the test
            // reads "ok".
            sd_bus_flush(bus);
            std::printf("ok\n");
            std::fflush(stdout);
        }
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
