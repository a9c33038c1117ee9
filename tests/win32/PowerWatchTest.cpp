#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "win32/PowerWatch.h"

namespace {

// What GetSystemPowerStatus would say now: the tests move the machine between mains and battery.
PowerState g_machine;

PowerState readMachine()
{
    return g_machine;
}

const GUID kAcDcPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
const GUID kPowerSavingStatus = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};
const GUID kOtherSetting = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// A PBT_POWERSETTINGCHANGE as Windows sends it: the setting's GUID and its DWORD.
void sendSetting(HWND window, const GUID& setting, DWORD value)
{
    struct {
        POWERBROADCAST_SETTING header;
        BYTE rest[sizeof(DWORD)];
    } message{};
    message.header.PowerSetting = setting;
    message.header.DataLength = sizeof value;
    CopyMemory(message.header.Data, &value, sizeof value);
    SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&message));
}

TEST(PowerWatch, WindowsPowerMessagesSetTheFrameRateAndAResumeReadsTheStateAnew)
{
    g_machine = PowerState{PowerSource::Battery, false};
    std::vector<int> heard;
    PowerWatch watch([&](int framesPerSecond) { heard.push_back(framesPerSecond); }, readMachine);
    EXPECT_EQ(watch.frameRate(), 30) << "read at start";
    ASSERT_NE(watch.window(), nullptr);
    // The watch's window is a top-level one, so that the resume broadcast reaches it.
    EXPECT_EQ(GetAncestor(watch.window(), GA_PARENT), GetDesktopWindow());
    EXPECT_FALSE(IsWindowVisible(watch.window()));

    struct Step {
        const char* what;
        PowerState machine;  // what GetSystemPowerStatus says from this step on
        UINT event;
        const GUID* setting;  // for PBT_POWERSETTINGCHANGE
        DWORD value;
        int frameRate;
    };
    const PowerState mains{PowerSource::Mains, false};
    const PowerState battery{PowerSource::Battery, false};
    const PowerState saving{PowerSource::Battery, true};
    const Step steps[] = {
        {"plugged in (PoAc)", mains, PBT_POWERSETTINGCHANGE, &kAcDcPowerSource, 0, 60},
        {"unplugged (PoDc)", battery, PBT_POWERSETTINGCHANGE, &kAcDcPowerSource, 1, 30},
        {"battery saver on", saving, PBT_POWERSETTINGCHANGE, &kPowerSavingStatus, 1, 15},
        {"battery saver off", battery, PBT_POWERSETTINGCHANGE, &kPowerSavingStatus, 0, 30},
        {"on a UPS (PoHot)", battery, PBT_POWERSETTINGCHANGE, &kAcDcPowerSource, 2, 30},
        {"plugged in", mains, PBT_POWERSETTINGCHANGE, &kAcDcPowerSource, 0, 60},
        // Asleep on mains, unplugged in the bag: only the resume tells, and the state is read.
        {"resumed on battery", battery, PBT_APMRESUMEAUTOMATIC, nullptr, 0, 30},
        {"resumed again, plugged in meanwhile", mains, PBT_APMRESUMESUSPEND, nullptr, 0, 60},
        {"a status change the older way", saving, PBT_APMPOWERSTATUSCHANGE, nullptr, 0, 15},
        {"a setting it did not ask for", saving, PBT_POWERSETTINGCHANGE, &kOtherSetting, 1, 15},
    };
    std::vector<int> expected;
    int last = watch.frameRate();
    for (const Step& step : steps) {
        g_machine = step.machine;
        if (step.setting)
            sendSetting(watch.window(), *step.setting, step.value);
        else
            SendMessageW(watch.window(), WM_POWERBROADCAST, step.event, 0);
        EXPECT_EQ(watch.frameRate(), step.frameRate) << step.what;
        if (step.frameRate != last)
            expected.push_back(step.frameRate);
        last = step.frameRate;
    }
    EXPECT_EQ(heard, expected) << "the listener hears each change once, and nothing else";
}

} // namespace
