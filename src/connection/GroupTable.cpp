#include "connection/GroupTable.h"

#include "connection/FunctionIds.h"

namespace conn {

namespace {
// The pairs (20/21, 22/23, 17/18) are read and written with two commands;
// read-all goes on from the answer of the second. The dial pause and the PC
// number have write buttons of their own; write-all writes them too, so that
// a loaded or edited value never stays behind. The Lumo view writes the alarm
// number with the busy numbers, not on its own.
constexpr StepLimit N = StepLimit::None;
constexpr StepLimit E = StepLimit::EndsRun;
constexpr StepLimit H = StepLimit::Holds;
// clang-format off
const GroupRow kGroups[] = {
    // id          pair end      name key                English                read  limit write place  full view only  refusal goes on as
    {FnSerialNumber, FnSerialNumber, "txtGroupSerialNumber", "serial number", true, H, 0, false, 0},
    {FnFeaturePack, FnFeaturePack, "txtGroupFeaturePack", "feature package", true, N, 15, false, 0},
    {FnFirmware, FnFirmware, "txtGroupFirmware", "firmware", true, E, 0, false, 0},
    {FnAc, FnAc, "txtGroupAc", "authentication code", true, E, 1, false, 0},
    {FnPark, FnPark, "txtGroupPark", "PARK", true, E, 0, false, 0},
    {FnSari, FnSari, "txtGroupSari", "SARI", true, E, 2, false, 0},
    {FnAlarmNr, FnAlarmNr, "txtGroupAlarmNr", "alarm number", true, N, 3, true, 0},
    {FnPin, FnPin, "txtGroupPin", "PIN", true, N, 4, false, 0},
    {FnVolumes, FnVolumes, "txtGroupVolumes", "audio", true, N, 5, false, 0},
    {FnRangeAlarm, FnRangeAlarm, "txtGroupRangeAlarm", "range alarm", true, N, 6, false, 0},
    {FnOptions, FnOptions, "txtGroupOptions", "options", true, N, 8, false, 0},
    {FnOffHook, FnOffHook, "txtGroupOffHook", "off-hook mode", true, N, 9, false, 0},
    {FnShock, FnPreAlarm, "txtGroupShock", "sensors", true, E, 12, false, FnPreAlarm},
    {FnBusyNumbers, FnBusyTimer, "txtGroupBusyNumbers", "busy numbers", true, N, kWriteAllLastPlace, false, 0},
    {FnAlarmProtocol, FnDtmf, "txtGroupDtmf", "DTMF alarm protocol", true, E, 11, false, 0},
    {FnPhrase, FnPhrase, "txtGroupPhrase", "speech phrase", true, E, 7, false, FnPhrase},
    {FnDialPause, FnDialPause, "txtGroupDialPause", "dial pause", true, E, 13, true, 0},
    {FnRingType, FnRingType, "txtGroupRing", "ring settings", true, E, 10, false, FnRingType},
    {FnBattery, FnBattery, "txtGroupBattery", "battery", true, N, 0, false, 0},
    {FnPcNumber, FnPcNumber, "txtGroupPcNumber", "PC number", false, N, 14, false, 0},
};
// clang-format on
} // namespace

const GroupRow* groupTable(std::size_t& count) {
    count = sizeof kGroups / sizeof kGroups[0];
    return kGroups;
}

const GroupRow* findGroup(int id) {
    for (const auto& row : kGroups) {
        if (row.id == id || row.pairEnd == id) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace conn
