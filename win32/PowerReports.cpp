/*
 * Maps Windows' power numbers to PowerRules' terms; values not tested for fall to mains or saver
 * off, so a line status of 255 gives Mains.
 */
#include "win32/PowerReports.h"

PowerState powerStateFromStatus(uint8_t acLineStatus, uint8_t systemStatusFlag)
{
    PowerState state;
    state.source = acLineStatus == 0 ? PowerSource::Battery : PowerSource::Mains;
    state.saver = systemStatusFlag == 1;
    return state;
}

PowerSource powerSourceFromCondition(uint32_t condition)
{
    return condition == 1 || condition == 2 ? PowerSource::Battery : PowerSource::Mains;
}

bool powerSavingFromStatus(uint32_t status)
{
    return status == 1;
}
