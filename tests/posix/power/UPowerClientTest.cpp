/*
 * Plays both sides of a D-Bus conversation in one thread: FakeServices publishes properties on a
 * dbus-daemon started for the test, and a UPowerClient on a second connection follows them.
 * Neither side has a loop of its own here, so a change made by a test reaches the client while
 * pumpUntil runs. The fixture connects the services as it is built; a test then publishes what it
 * needs, opens the client and pumps until the client reports what is waited for. The last test
 * uses no daemon and looks at a failed open.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "posix/power/UPowerClient.h"

namespace {

// A dbus-daemon of the test's own, with the session bus's policy: anyone may own any name, so
// the test itself plays UPower and power-profiles-daemon on it.
class PrivateBus {
public:
    // Starts the daemon and waits for the address it prints. If the pipe, the program or the
    // answer fails, _address stays empty, and that is what the fixture's SetUp looks at.
    PrivateBus()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        _pid = fork();
        if (_pid == 0) {
            // Puts the pipe's write end at descriptor 3, the number given to --print-address
            // below. A descriptor made by dup2 stays open across exec.
            dup2(pipeFds[1], 3);
            // As an unprivileged daemon it says it cannot raise its file limit: not the test's news.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                   static_cast<char*>(nullptr));
            // Reached when exec fails. _exit leaves at once, without running the exit handlers or
            // flushing the output buffers the child copied from the test.
            _exit(127);
        }
        // With the parent's copy closed, a child that dies without printing gives the read below
        // an end of file instead of a full wait.
        close(pipeFds[1]);
        char text[512] = {};
        std::size_t length = 0;
        pollfd wait{pipeFds[0], POLLIN, 0};
        // The address may come in pieces, so reading goes on until a newline, the end of the pipe
        // or 5 s without data. One byte is kept free for the terminating zero that strcspn relies
        // on.
        while (length < sizeof text - 1 && poll(&wait, 1, 5000) > 0) {
            const ssize_t got = read(pipeFds[0], text + length, sizeof text - 1 - length);
            if (got <= 0)
                break;
            length += static_cast<std::size_t>(got);
            if (std::memchr(text, '\n', length))
                break;
        }
        close(pipeFds[0]);
        _address.assign(text, std::strcspn(text, "\n"));
    }
    ~PrivateBus()
    {
        // The check matters beyond tidiness: _pid is -1 when nothing was started, and kill with -1
        // would signal every process the user may signal. The wait afterwards leaves no zombie
        // behind.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }
    const std::string& address() const { return _address; }

private:
    pid_t _pid = -1;
    std::string _address;
};

// UPower's OnBattery and power-profiles-daemon's ActiveProfile, as the real services publish them.
class FakeServices {
public:
    explicit FakeServices(const std::string& address)
    {
        sd_bus_new(&_bus);
        sd_bus_set_address(_bus, address.c_str());
        sd_bus_set_bus_client(_bus, 1);
        // sd_bus_start fails if an earlier step left no usable connection, so its result stands
        // for all four calls.
        _ok = sd_bus_start(_bus) >= 0;
    }
    ~FakeServices()
    {
        // The slots are released before the connection they belong to. Unreferencing a null one
        // does nothing, which covers tests that start neither service.
        sd_bus_slot_unref(_upowerSlot);
        sd_bus_slot_unref(_profilesSlot);
        sd_bus_flush_close_unref(_bus);
    }
    bool ok() const { return _ok; }
    sd_bus* bus() const { return _bus; }

    bool startUPower(bool onBattery)
    {
        _onBattery = onBattery;
        // Static because sd-bus keeps using the table after the call that registers it.
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("OnBattery", "b", getOnBattery, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
            SD_BUS_VTABLE_END,
        };
        // The slot is kept after stopUPower, so a second start skips the registration and just
        // takes the name again. The value is stored and the object added before the name is
        // requested, so the client finds the right answer as soon as the name has an owner.
        if (!_upowerSlot && sd_bus_add_object_vtable(_bus, &_upowerSlot, "/org/freedesktop/UPower",
                                                     "org.freedesktop.UPower", vtable, this) < 0)
            return false;
        return sd_bus_request_name(_bus, "org.freedesktop.UPower", 0) >= 0;
    }
    // Gives up the name while the connection and the object stay. To a client this looks like
    // UPower leaving, since the daemon announces the change of owner.
    void stopUPower() { sd_bus_release_name(_bus, "org.freedesktop.UPower"); }
    void setOnBattery(bool onBattery)
    {
        _onBattery = onBattery;
        sd_bus_emit_properties_changed(_bus, "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery",
                                       static_cast<char*>(nullptr));
    }

    bool startProfiles(const char* profile)
    {
        _profile = profile;
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("ActiveProfile", "s", getProfile, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
            SD_BUS_VTABLE_END,
        };
        return sd_bus_add_object_vtable(_bus, &_profilesSlot, "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles",
                                        vtable, this) >= 0 &&
               sd_bus_request_name(_bus, "net.hadess.PowerProfiles", 0) >= 0;
    }
    void setProfile(const char* profile)
    {
        _profile = profile;
        sd_bus_emit_properties_changed(_bus, "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles",
                                       "ActiveProfile", static_cast<char*>(nullptr));
    }

private:
    // sd-bus takes plain functions, so this is static and gets its object through the pointer
    // given when the table was added. The "b" format reads an int, hence 1 or 0.
    static int getOnBattery(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                            sd_bus_error*)
    {
        return sd_bus_message_append(reply, "b", static_cast<FakeServices*>(self)->_onBattery ? 1 : 0);
    }
    static int getProfile(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                          sd_bus_error*)
    {
        return sd_bus_message_append(reply, "s", static_cast<FakeServices*>(self)->_profile.c_str());
    }

    sd_bus* _bus = nullptr;
    sd_bus_slot* _upowerSlot = nullptr;
    sd_bus_slot* _profilesSlot = nullptr;
    bool _ok = false;
    bool _onBattery = false;
    std::string _profile;
};

// Runs both ends of the bus until done says so, for at most five seconds.
bool pumpUntil(UPowerClient& client, FakeServices& services, const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        // The services go first, so that a request the client sent in the previous round is
        // answered before the client looks for replies.
        while (sd_bus_process(services.bus(), nullptr) > 0) {
        }
        // False means the client has given up its connection, and waiting on would be pointless.
        if (!client.dispatch())
            return false;
        // done may consume what it reports, as takeChange does in the test below, so a true result
        // is returned at once and not asked for again.
        if (done())
            return true;
        pollfd fds[2] = {{client.fd(), client.events(), 0}, {sd_bus_get_fd(services.bus()), POLLIN, 0}};
        // The 20 ms limit brings the loop round to check its deadline even when neither side
        // receives anything.
        poll(fds, 2, 20);
    }
    return done();
}

class UPowerOnAPrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start (scripts/setup installs dbus-daemon)";
        ASSERT_TRUE(services.ok());
    }
    // The order of these members is needed: services connects to the address bus has found, and
    // destruction in reverse closes both connections before the daemon is stopped.
    PrivateBus bus;
    FakeServices services{bus.address()};
    UPowerClient client;
};

TEST_F(UPowerOnAPrivateBus, FollowsOnBatteryAndThePowerSaverProfile)
{
    ASSERT_TRUE(services.startUPower(false));
    ASSERT_TRUE(services.startProfiles("balanced"));
    std::string error;
    ASSERT_TRUE(client.open(bus.address(), error)) << error;
    ASSERT_TRUE(pumpUntil(client, services, [&] { return client.answered(); }));
    EXPECT_EQ(client.state().source, PowerSource::Mains);
    EXPECT_FALSE(client.state().saver);

    struct Change {
        const char* what;
        std::function<void()> make;
        PowerSource source;
        bool saver;
    };
    // The rows build on each other: a row changes one property and expects the other to keep the
    // value left before it. Plugging in at row three, for example, still expects saver to be true.
    const Change changes[] = {
        {"unplugged", [&] { services.setOnBattery(true); }, PowerSource::Battery, false},
        {"power-saver chosen", [&] { services.setProfile("power-saver"); }, PowerSource::Battery, true},
        {"plugged in", [&] { services.setOnBattery(false); }, PowerSource::Mains, true},
        {"performance chosen", [&] { services.setProfile("performance"); }, PowerSource::Mains, false},
    };
    for (const Change& change : changes) {
        // Clears a change left over from opening or from the row before, so the wait below can end
        // only on the one made next.
        client.takeChange();
        change.make();
        EXPECT_TRUE(pumpUntil(client, services, [&] { return client.takeChange(); })) << change.what;
        EXPECT_EQ(client.state().source, change.source) << change.what;
        EXPECT_EQ(client.state().saver, change.saver) << change.what;
        EXPECT_TRUE(client.answered()) << change.what;
    }

    // UPower leaves the bus: the caller is to read the kernel's files; it comes back: asked again.
    services.stopUPower();
    EXPECT_TRUE(pumpUntil(client, services, [&] { return client.absent(); }));
    // The new value is true where the last one was false, so Battery below proves that the client
    // asked again and did not keep its old answer.
    ASSERT_TRUE(services.startUPower(true));
    EXPECT_TRUE(pumpUntil(client, services, [&] { return client.answered(); }));
    EXPECT_EQ(client.state().source, PowerSource::Battery);
}

TEST_F(UPowerOnAPrivateBus, ABusWithoutUPowerSaysItIsAbsent)
{
    std::string error;
    ASSERT_TRUE(client.open(bus.address(), error)) << error;
    EXPECT_TRUE(pumpUntil(client, services, [&] { return client.absent(); }));
    EXPECT_FALSE(client.answered());
    // Mains is also what is reported while nobody has answered, so absence does not slow the
    // wallpaper by itself.
    EXPECT_EQ(client.state().source, PowerSource::Mains);
}

TEST(UPowerClient, NoBusIsAReasonNotACrash)
{
    UPowerClient client;
    std::string error;
    EXPECT_FALSE(client.open("unix:path=/nonexistent/bus", error));
    EXPECT_FALSE(error.empty());
    // A descriptor of -1 is one that poll ignores, so a caller may leave the client in its poll
    // set.
    EXPECT_EQ(client.fd(), -1);
    EXPECT_FALSE(client.dispatch());
}

} // namespace
