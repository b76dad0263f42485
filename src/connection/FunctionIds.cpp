/*
 * Keeps one row per protocol function id, pairing its read and write command texts with a purpose,
 * and answers lookups by id. functionTable hands out the whole array with its length for callers
 * that walk it, and findFunction scans it for one id. The rows are static, so the pointers
 * returned stay valid for the program's life.
 */
#include "connection/FunctionIds.h"

#include <iterator>

namespace conn {

namespace {
// Rows go up by id, and an empty read or write means the function has no such command. The AC row
// joins its two read and two write templates with " / ". The volumes row holds a note in place of
// a write template.
const FunctionInfo kFunctions[] = {
    {FnNone, "", cmd::Restart, "device restart; answer not decoded"},
    {FnAc, "{'c 67 34'0dh 0ah} / {'c 102 34'0dh 0ah}", "{'c 66 34 %s'0dh 0ah} / {'c 101 34 %s'0dh 0ah}",
     "authentication code (AC)"},
    {FnPark, cmd::ParkRead, "", "PARK"},
    {FnPcNumber, cmd::PcNumberRead, cmd::PcNumberWrite, "PC number"},
    {FnSari, cmd::SariRead, cmd::SariWrite, "SARI"},
    {FnAlarmNr, cmd::AlarmNrRead, cmd::AlarmNrWrite, "alarm number"},
    {FnPin, cmd::PinRead, cmd::PinWrite, "PIN"},
    {FnVolumes, cmd::VolumesRead, "two formats", "loudspeaker and signal volumes"},
    {FnRangeAlarm, cmd::RangeAlarmRead, cmd::RangeAlarmWrite, "range alarm"},
    {FnOptions, cmd::OptionsRead, cmd::OptionsWrite, "options word"},
    {FnFirmware, cmd::FirmwareRead, "", "firmware version"},
    {FnSerialNumber, cmd::SerialNumberRead, "", "serial number (IPEI)"},
    {FnBattery, cmd::BatteryRead, "", "battery"},
    {FnTestLoopEnd, "", cmd::TestLoopEnd, "end of the test loop"},
    {FnAlarmProtocol, cmd::AlarmProtocolRead, cmd::AlarmProtocolWrite,
     "alarm protocol: active, base stations, PARK length"},
    {FnDtmf, cmd::DtmfRead, cmd::DtmfWrite, "DTMF pulse, pause and volume"},
    {FnTemperature, cmd::TemperatureRead, "", "temperature"},
    {FnShock, cmd::ShockRead, cmd::ShockWrite, "shock and man-down"},
    {FnPreAlarm, cmd::PreAlarmRead, cmd::PreAlarmWrite, "pre-alarm and horizontal position"},
    {FnBusyNumbers, cmd::BusyNumbersReadFirst, cmd::BusyNumbersWrite, "busy numbers 1 to 4"},
    {FnBusyTimer, cmd::BusyTimerRead, cmd::BusyTimerWrite, "confirmation and busy timer"},
    {FnOffHook, cmd::OffHookRead, cmd::OffHookWrite, "off-hook mode and on-hook time"},
    {FnTestLoopStart, "", cmd::TestLoopStart, "start of the test loop"},
    {FnTestLoopStop, "", cmd::TestLoopStop, "stop of the test loop"},
    {FnFeaturePack, cmd::FeaturePackRead, cmd::FeaturePackWrite, "feature package"},
    {FnPhrase, cmd::PhraseRead, cmd::PhraseWrite, "speech phrase"},
    {FnDialPause, cmd::DialPauseRead, cmd::DialPauseWrite, "dial pause"},
    {FnRingType, cmd::RingTypeRead, cmd::RingTypeWrite, "ring type and group ring"},
    {FnFactoryReset, "", cmd::FactoryResetTag, "factory resets"},
    {FnManual, "", cmd::Manual, "manual command"},
    {FnConnect, "", cmd::ConnectFirst, "connect"},
    {FnDisconnect, "", cmd::Disconnect, "disconnect"},
};
} // namespace

const FunctionInfo* functionTable(std::size_t& count) {
    // std::size gives the array's element count, which is 32 rows here.
    count = std::size(kFunctions);
    return kFunctions;
}

const FunctionInfo* findFunction(int id) {
    // This is a linear scan. Ids are unique, so the first match is the only one. Ids not in the
    // table, such as 8 or 11, fall through to nullptr.
    for (const auto& f : kFunctions) {
        if (f.id == id) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace conn
