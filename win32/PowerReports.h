#pragma once

// What Windows says about its power, in the terms of PowerRules. Portable (the values come as the
// plain numbers Windows gives), so that the native tests read every case.

#include <cstdint>

#include "wallpaper/PowerRules.h"

// From GetSystemPowerStatus: ACLineStatus 0 offline, 1 online, 255 unknown (a line Windows cannot
// read counts as mains: the wallpaper slows down only when Windows says it runs from a battery);
// SystemStatusFlag 1 while battery saver is on.
PowerState powerStateFromStatus(uint8_t acLineStatus, uint8_t systemStatusFlag);

// The DWORD of a GUID_ACDC_POWER_SOURCE notification (SYSTEM_POWER_CONDITION): PoAc 0, PoDc 1,
// and PoHot 2, a short-term source such as a UPS, which runs out as a battery does.
PowerSource powerSourceFromCondition(uint32_t condition);

// The DWORD of a GUID_POWER_SAVING_STATUS notification: 1 while battery saver is on.
bool powerSavingFromStatus(uint32_t status);
