// The function ids of the device protocol: what the outstanding command is for
// (pendingFunction), with the exact command texts in sequence notation.
// This is the one place that names them; everything else refers to these constants.
#pragma once

#include <string_view>

namespace conn {

enum FunctionId : int {
    FnNone = 0,           // no decoding; also the device restart
    FnAc = 1,             // authentication code
    FnPark = 2,           // PARK
    FnPcNumber = 3,       // PC number
    FnSari = 4,           // SARI
    FnAlarmNr = 5,        // alarm number
    FnPin = 6,            // PIN
    FnVolumes = 7,        // loudspeaker and signal volumes
    FnRangeAlarm = 9,     // range alarm
    FnOptions = 10,       // options word
    FnFirmware = 12,      // firmware version
    FnSerialNumber = 13,  // serial number (IPEI)
    FnBattery = 14,       // battery
    FnTestLoopEnd = 16,   // end of the test loop (follows 26)
    FnAlarmProtocol = 17, // alarm protocol: active, base stations, PARK length
    FnDtmf = 18,          // DTMF pulse, pause and volume (follows 17)
    FnTemperature = 19,   // temperature
    FnShock = 20,         // shock and man-down
    FnPreAlarm = 21,      // pre-alarm and horizontal position (follows 20)
    FnBusyNumbers = 22,   // busy numbers 1 to 4
    FnBusyTimer = 23,     // confirmation and busy timer (follows 22)
    FnOffHook = 24,       // off-hook mode and on-hook time
    FnTestLoopStart = 25, // start of the microphone and speaker test loop
    FnTestLoopStop = 26,  // stop of the test loop (follows 25)
    FnFeaturePack = 27,   // feature package
    FnPhrase = 28,        // speech phrase
    FnDialPause = 38,     // dial pause
    FnRingType = 39,      // ring type and group ring
    FnFactoryReset = 98,  // factory resets; the answer starts a new identification
    FnManual = 99,        // manual command
    FnConnect = 998,      // connect (set directly by the connection controller)
    FnDisconnect = 999,   // disconnect (set directly by the connection controller)
};

struct FunctionInfo {
    int id;
    std::string_view read;  // read command(s); empty when the group has none
    std::string_view write; // write command template(s); empty when none
    std::string_view purpose;
};

// The whole table, in id order.
const FunctionInfo* functionTable(std::size_t& count);
// The row of one id, or nullptr for an id that is not in the table.
const FunctionInfo* findFunction(int id);

// Command texts used by the connection itself and by the groups.
namespace cmd {
inline constexpr std::string_view Restart = "{'c 126 1 0 0'0dh 0ah}";
inline constexpr std::string_view AcRead = "{'c 67 34'0dh 0ah}";
inline constexpr std::string_view AcReadFactory = "{'c 102 34'0dh 0ah}";
inline constexpr std::string_view AcWrite = "{'c 66 34 %s'0dh 0ah}";
inline constexpr std::string_view AcWriteFactory = "{'c 101 34 %s'0dh 0ah}";
inline constexpr std::string_view ParkRead = "{'c 32'0dh 0ah}";
inline constexpr std::string_view PcNumberRead = "{'c 6f'0dh 0ah}";
inline constexpr std::string_view PcNumberWrite = "{'c 6e %s'0dh 0ah}";
inline constexpr std::string_view SariRead = "{'c 128'0dh 0ah}";
inline constexpr std::string_view SariWrite = "{'c 127 %c %04x %04x'0dh 0ah}";
inline constexpr std::string_view AlarmNrRead = "{'c 6a'0dh 0ah}";
inline constexpr std::string_view AlarmNrWrite = "{'c 69 %s'0dh 0ah}";
inline constexpr std::string_view PinRead = "{'c 67 0'0dh 0ah}";
inline constexpr std::string_view PinWrite = "{'c 66 0 %04x ffff'0dh 0ah}";
inline constexpr std::string_view VolumesRead = "{'c 67 33'0dh 0ah}";
inline constexpr std::string_view RangeAlarmRead = "{'c 67 2b'0dh 0ah}";
inline constexpr std::string_view RangeAlarmWrite = "{'c 66 2b %04x %04x'0dh 0ah}";
inline constexpr std::string_view OptionsRead = "{'c 67 3a'0dh 0ah}";
inline constexpr std::string_view OptionsWrite = "{'c 66 3a %04x 0'0dh 0ah}";
inline constexpr std::string_view FirmwareRead = "{'c 1b'0dh 0ah}";
inline constexpr std::string_view SerialNumberRead = "{'c 34'0dh 0ah}";
inline constexpr std::string_view BatteryRead = "{'c 123 1'0dh 0ah}";
inline constexpr std::string_view TestLoopEnd = "{'c 126 4 1 0'0dh 0ah}";
inline constexpr std::string_view AlarmProtocolRead = "{'c 67 2a'0dh 0ah}";
inline constexpr std::string_view AlarmProtocolWrite = "{'c 66 2a %i %x%x'0dh 0ah}";
inline constexpr std::string_view DtmfRead = "{'c 67 2c'0dh 0ah}";
inline constexpr std::string_view DtmfWrite = "{'c 66 2c %02x%02x %x'0dh 0ah}";
inline constexpr std::string_view TemperatureRead = "{'c 6c 8'0dh 0ah}";
inline constexpr std::string_view ShockRead = "{'c 67 27'0dh 0ah}";
inline constexpr std::string_view ShockWrite = "{'c 66 27 %x %x'0dh 0ah}";
inline constexpr std::string_view PreAlarmRead = "{'c 67 29'0dh 0ah}";
inline constexpr std::string_view PreAlarmWrite = "{'c 66 29 %2x%2x %x'0dh 0ah}";
inline constexpr std::string_view BusyNumbersReadFirst = "{'c 7a 0'0dh 0ah}";
inline constexpr std::string_view BusyNumbersReadNext = "{'c 7a %c'0dh 0ah}";
inline constexpr std::string_view BusyNumbersWrite = "{'c 79 %s'0dh 0ah}";
inline constexpr std::string_view BusyTimerRead = "{'c 67 38'0dh 0ah}";
inline constexpr std::string_view BusyTimerWrite = "{'c 66 38 000%1x %02x'0dh 0ah}";
inline constexpr std::string_view OffHookRead = "{'c 67 35'0dh 0ah}";
inline constexpr std::string_view OffHookWrite = "{'c 66 35 000%1x 00%02x'0dh 0ah}";
inline constexpr std::string_view TestLoopStart = "{'c 126 2 1 1'0dh 0ah}";
inline constexpr std::string_view TestLoopStop = "{'c 126 2 0 0'0dh 0ah}";
inline constexpr std::string_view FeaturePackRead = "{'c 254'0dh 0ah}";
inline constexpr std::string_view FeaturePackWrite = "{'c 253 %04X'0dh 0ah}";
inline constexpr std::string_view PhraseRead = "{'c 67 43'0dh 0ah}";
inline constexpr std::string_view PhraseWrite = "{'c 66 43 00%02x 0000'0dh 0ah}";
inline constexpr std::string_view DialPauseRead = "{'c 67 28'0dh 0ah}";
inline constexpr std::string_view DialPauseWrite = "{'c 66 28 %04x %04x'0dh 0ah}";
inline constexpr std::string_view RingTypeRead = "{'c 67 39'0dh 0ah}";
inline constexpr std::string_view RingTypeWrite = "{'c 66 39 000%01x 000%01x'0dh 0ah}";
inline constexpr std::string_view FactoryResetTag = "{'c 126 d 0 0'0dh 0ah}";
inline constexpr std::string_view FactoryResetParam = "{'c 126 d 1 0'0dh 0ah}";
inline constexpr std::string_view FactoryResetComplete = "{'c 126 d 2 0'0dh 0ah}";
inline constexpr std::string_view Manual = "{'%s'0dh 0ah}";
inline constexpr std::string_view ConnectFirst = "{'c 9'0dh 0ah}";
inline constexpr std::string_view ConnectAgain = "{'c 3'0dh 0ah}";
inline constexpr std::string_view ConnectRetry = "{'C 4'0dh 0ah}";
inline constexpr std::string_view Disconnect = "{'c 4'0dh 0ah}";
} // namespace cmd

} // namespace conn
