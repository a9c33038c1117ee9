#pragma once

// The power state as UPower and power-profiles-daemon publish it on the system bus: UPower's
// OnBattery, and the "power-saver" profile as the saver. Everything is asked and heard without
// blocking: the questions go out at open(), the answers and every later PropertiesChanged come
// through dispatch() whenever fd() is readable, so the program's one loop serves the bus too and
// a bus that says nothing costs nothing.
//
// Where UPower is missing (no such service, or it leaves the bus), absent() says so and the
// caller reads /sys/class/power_supply instead; a UPower that comes back is asked again.

#include <string>

#include "wallpaper/PowerRules.h"

struct sd_bus;
struct sd_bus_message;

class UPowerClient {
public:
    UPowerClient() = default;
    ~UPowerClient();
    UPowerClient(const UPowerClient&) = delete;
    UPowerClient& operator=(const UPowerClient&) = delete;

    // Connects to the bus at address (the system bus when empty) and asks both services for their
    // state. False, with a one-line reason, when there is no bus.
    bool open(const std::string& address, std::string& error);

    int fd() const;
    // The poll events the bus waits for, and how long it may wait in microseconds (-1: for ever).
    short events() const;
    long long microsecondsUntilTimeout() const;
    // Reads and handles what the bus sent. False when the connection is lost.
    bool dispatch();

    // UPower answered, and is still on the bus.
    bool answered() const { return _answered && !_absent; }
    // UPower is not on this bus, or left it.
    bool absent() const { return _absent; }
    const PowerState& state() const { return _state; }
    // True once after each change of state().
    bool takeChange();

private:
    // The bus's handlers, with sd-bus's signature (whose error type cannot be declared here).
    struct Handlers;
    friend struct Handlers;
    void askUPower();
    void askProfiles();
    void setOnBattery(bool onBattery);
    void setProfile(const char* profile);

    sd_bus* _bus = nullptr;
    PowerState _state;
    bool _answered = false;
    bool _absent = false;
    bool _changed = false;
};
