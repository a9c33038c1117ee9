/*
 * Checks the choice between mains and battery against folders built in a temporary directory, so
 * the real supplies of the machine play no part. The first test calls readPowerSupplies directly,
 * with a fresh tree for each machine described. The second keeps one tree, edits its files and
 * drives a PowerWatch over them. That watch is started once and then updated with rising, made-up
 * times, and its answers depend on when it last read as much as on what the files say.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "posix/power/PowerSupplies.h"
#include "posix/power/PowerWatch.h"

namespace {

namespace fs = std::filesystem;

// A power_supply class folder of our own: one sub-folder per supply, one value per file.
class FakeSupplies {
public:
    FakeSupplies()
    {
        // mkdtemp replaces the X's in place and returns the same buffer, so this has to be a
        // writable array and the path is copied out before it goes.
        char pattern[] = "/tmp/nimbo-supplies.XXXXXX";
        _root = mkdtemp(pattern);
    }
    ~FakeSupplies() { fs::remove_all(_root); }

    // "AC:type=Mains,online=1"
    void add(const std::string& supply, const std::vector<std::pair<std::string, std::string>>& values)
    {
        fs::create_directories(_root / supply);
        for (const auto& [name, value] : values)
            std::ofstream(_root / supply / name) << value << "\n";
    }
    void set(const std::string& supply, const std::string& name, const std::string& value)
    {
        // Opening the stream empties the file first, so the new value replaces the old one. The
        // temporary stream is closed at the end of the statement, which puts the value on disk
        // before the next read.
        std::ofstream(_root / supply / name) << value << "\n";
    }
    std::string path() const { return _root.string(); }

private:
    fs::path _root;
};

using Values = std::vector<std::pair<std::string, std::string>>;
const Values kMainsOnline{{"type", "Mains"}, {"online", "1"}};
const Values kMainsOffline{{"type", "Mains"}, {"online", "0"}};
const Values kUsbOnline{{"type", "USB"}, {"online", "1"}};
const Values kDischarging{{"type", "Battery"}, {"status", "Discharging"}, {"scope", "System"}};
const Values kCharging{{"type", "Battery"}, {"status", "Charging"}};
const Values kFull{{"type", "Battery"}, {"status", "Full"}};
const Values kNotCharging{{"type", "Battery"}, {"status", "Not charging"}};
// Differs from kDischarging in its scope alone: Device marks a battery inside a peripheral, which
// must not count as the machine's own.
const Values kMouseDischarging{{"type", "Battery"}, {"status", "Discharging"}, {"scope", "Device"}};
const Values kUpsDischarging{{"type", "UPS"}, {"status", "Discharging"}};

TEST(PowerSupplies, OnBatteryOnlyWhenASystemBatteryDischargesAndNoChargerIsOnline)
{
    struct Supply {
        const char* name;
        const Values* values;
    };
    struct Case {
        const char* machine;
        std::vector<Supply> supplies;
        PowerSource expected;
    };
    const Case cases[] = {
        {"a desktop: no supplies", {}, PowerSource::Mains},
        {"a laptop on mains", {{"AC", &kMainsOnline}, {"BAT0", &kCharging}}, PowerSource::Mains},
        {"a laptop unplugged", {{"AC", &kMainsOffline}, {"BAT0", &kDischarging}}, PowerSource::Battery},
        {"full and plugged in", {{"AC", &kMainsOnline}, {"BAT0", &kFull}}, PowerSource::Mains},
        {"held at a charge limit", {{"AC", &kMainsOnline}, {"BAT0", &kNotCharging}}, PowerSource::Mains},
        {"no charger entry at all", {{"BAT0", &kDischarging}}, PowerSource::Battery},
        {"charged over USB-C", {{"ucsi-source-psy-1", &kUsbOnline}, {"BAT0", &kDischarging}}, PowerSource::Mains},
        {"a charger reading offline, battery full", {{"AC", &kMainsOffline}, {"BAT0", &kFull}}, PowerSource::Mains},
        {"only a wireless mouse discharges",
         {{"AC", &kMainsOffline}, {"hidpp_battery_0", &kMouseDischarging}},
         PowerSource::Mains},
        {"a desktop on its UPS", {{"ups", &kUpsDischarging}}, PowerSource::Battery},
        {"one of two batteries discharging",
         {{"AC", &kMainsOffline}, {"BAT0", &kFull}, {"BAT1", &kDischarging}},
         PowerSource::Battery},
    };
    for (const Case& c : cases) {
        // Built anew inside the loop, so that a BAT0 or AC left by one case cannot decide the
        // next.
        FakeSupplies tree;
        for (const Supply& supply : c.supplies)
            tree.add(supply.name, *supply.values);
        EXPECT_EQ(readPowerSupplies(tree.path()), c.expected) << c.machine;
    }
    EXPECT_EQ(readPowerSupplies("/nonexistent/power_supply"), PowerSource::Mains) << "no such class folder";
}

TEST(PowerWatch, ReadsTheFilesOnlyWhileDrawingAndNotMoreOftenThanEveryFewSeconds)
{
    using std::chrono::seconds;
    FakeSupplies tree;
    tree.add("AC", kMainsOnline);
    tree.add("BAT0", kCharging);
    // A bus address that leads nowhere: the files are all there is.
    PowerWatch watch(tree.path(), "unix:path=/nonexistent/bus");
    // Time is handed in by the test, so half a minute passes without any sleeping.
    const PowerWatch::Clock::time_point t0{};
    watch.start(t0);
    EXPECT_EQ(watch.frameRate(), 60);
    EXPECT_EQ(watch.source(), tree.path());

    tree.set("AC", "online", "0");
    tree.set("BAT0", "status", "Discharging");
    EXPECT_FALSE(watch.update(t0 + seconds(1), true, false)) << "read again too soon";
    // The files were read at t0 and the next read is due 5 s later; 1 s has gone, which leaves 4
    // s, or 4000000 microseconds.
    EXPECT_EQ(watch.microsecondsUntilDue(t0 + seconds(1), true), 4000000);
    EXPECT_EQ(watch.microsecondsUntilDue(t0 + seconds(1), false), -1) << "nothing drawn, no wake-up";
    // 30 s is well past the 5 s spacing, so it is the missing drawing alone that holds the read
    // back here.
    EXPECT_FALSE(watch.update(t0 + seconds(30), false, false)) << "no monitor drawing: nothing read";
    EXPECT_EQ(watch.frameRate(), 60);
    EXPECT_TRUE(watch.update(t0 + seconds(31), true, false)) << "the first frame drawn reads what changed";
    EXPECT_EQ(watch.frameRate(), 30);

    tree.set("AC", "online", "1");
    // The last read was at 31 s, so 35 s is one second short of the spacing and 36 s is exactly on
    // it.
    EXPECT_FALSE(watch.update(t0 + seconds(35), true, false));
    EXPECT_TRUE(watch.update(t0 + seconds(36), true, false));
    EXPECT_EQ(watch.frameRate(), 60);
}

} // namespace
