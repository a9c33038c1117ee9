#pragma once

// What the Linux program's power allows: UPower and power-profiles-daemon on the system bus where
// UPower runs, the kernel's power-supply files where it does not. The bus is heard as it speaks;
// the files are read at most every kFileReadEvery, and only while a monitor is drawing, so a
// wallpaper that nobody sees wakes for none of it.

#include <chrono>
#include <string>

#include "UPowerClient.h"
#include "wallpaper/PowerRules.h"

class PowerWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFileReadEvery = std::chrono::seconds(5);

    // supplies: the power-supply class folder; bus: a D-Bus address, the system bus when empty.
    explicit PowerWatch(std::string supplies = "/sys/class/power_supply", std::string bus = std::string());

    // Reads the files once and asks the bus.
    void start(Clock::time_point now);

    // The bus's descriptor and poll events; -1 without a bus.
    int fd() const { return _upower.fd(); }
    short events() const { return _upower.events(); }
    // How long the loop may wait for the power's sake: -1 for as long as it likes.
    long long microsecondsUntilDue(Clock::time_point now, bool drawing) const;
    // After the loop's wait: handles the bus when it spoke (or a call of its timed out) and reads
    // the files when they are due. True when the frame rate changed.
    bool update(Clock::time_point now, bool drawing, bool busReadable);

    int frameRate() const { return _rules.frameRate(); }
    const PowerState& state() const { return _rules.state(); }
    // Where the state comes from now: "UPower" or the files' folder.
    std::string source() const;

private:
    bool readFiles(Clock::time_point now);

    std::string _supplies;
    std::string _busAddress;
    UPowerClient _upower;
    bool _busOpen = false;
    PowerRules _rules;
    Clock::time_point _filesRead{};
};
