#include "connection/WriteAll.h"

#include "connection/FunctionIds.h"

namespace conn {

namespace {
// The dial pause and the PC number have write buttons of their own; they are
// written too, so that a loaded or edited value never stays behind.
const WriteAllStep kOrder[] = {
    {FnAc, false},            // ButtonAc_W
    {FnSari, false},          // ButtonSari_W
    {FnAlarmNr, true},        // ButtonAlarmNr_W (the Lumo view writes it with the busy numbers)
    {FnPin, false},           // ButtonPin_W
    {FnVolumes, false},       // ButtonLsVol_W
    {FnRangeAlarm, false},    // ButtonRangeAl_W
    {FnPhrase, false},        // ButtonPhrase_W
    {FnOptions, false},       // ButtonOptionsBronda_W
    {FnOffHook, false},       // ButtonOffHook_W
    {FnRingType, false},      // ButtonGroupRing_W
    {FnAlarmProtocol, false}, // ButtonTV_W
    {FnShock, false},         // ButtonShocksBronda_W
    {FnDialPause, true},      // ButtonDialPause_W
    {FnPcNumber, false},      // ButtonPCNr_W
    {FnFeaturePack, false},   // ButtonFeaturePack_W
};
} // namespace

const WriteAllStep* writeAllOrder(std::size_t& count) {
    count = sizeof kOrder / sizeof kOrder[0];
    return kOrder;
}

int writeAllLast() {
    return FnBusyNumbers;
}

int writeAllStartCount() {
    return static_cast<int>(sizeof kOrder / sizeof kOrder[0]) + 1;
}

} // namespace conn
