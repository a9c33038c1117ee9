/*
 * Checks that the raw numbers Windows reports for line power, power condition and battery saver
 * turn into the expected source and saver flag.
 */
#include <gtest/gtest.h>

#include "win32/PowerReports.h"

namespace {

constexpr PowerState kMains{PowerSource::Mains, false};
constexpr PowerState kBattery{PowerSource::Battery, false};
constexpr PowerState kBatterySaving{PowerSource::Battery, true};
constexpr PowerState kMainsSaving{PowerSource::Mains, true};

TEST(PowerReports, WindowsValuesBecomeSourceAndSaver)
{
    struct Status {
        uint8_t acLine;
        uint8_t systemStatus;
        PowerState expected;
    };
    // In each row the first byte decides the source and the second the saver: {0, 1} is battery
    // with the saver on, while a second byte of 255 counts as off.
    const Status statuses[] = {
        {1, 0, kMains},
        {0, 0, kBattery},
        {0, 1, kBatterySaving},
        {1, 1, kMainsSaving},
        {255, 0, kMains},  // the line unknown: as on mains
        {0, 255, kBattery},
    };
    for (const Status& s : statuses) {
        const PowerState state = powerStateFromStatus(s.acLine, s.systemStatus);
        // The casts make a failure print numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(state.source, s.expected.source) << int(s.acLine) << " " << int(s.systemStatus);
        EXPECT_EQ(state.saver, s.expected.saver) << int(s.acLine) << " " << int(s.systemStatus);
    }
    EXPECT_EQ(powerSourceFromCondition(0), PowerSource::Mains);    // PoAc
    EXPECT_EQ(powerSourceFromCondition(1), PowerSource::Battery);  // PoDc
    EXPECT_EQ(powerSourceFromCondition(2), PowerSource::Battery);  // PoHot, a UPS
    // A value past the named conditions falls back to mains.
    EXPECT_EQ(powerSourceFromCondition(3), PowerSource::Mains);
    EXPECT_TRUE(powerSavingFromStatus(1));
    EXPECT_FALSE(powerSavingFromStatus(0));
}

} // namespace
