#include "connection/ReadAll.h"

#include "connection/FunctionIds.h"

namespace conn {

namespace {
// Pairs read with two commands (20/21, 22/23, 17/18) finish through their own
// chain; the table continues from the second answer of each pair.
const ReadAllStep kOrder[] = {
    {FnSerialNumber, FnFeaturePack, BoundTest::Below20Keep},
    {FnFeaturePack, FnFirmware, BoundTest::None},
    {FnFirmware, FnAc, BoundTest::Below20},
    {FnAc, FnPark, BoundTest::Below20},
    {FnPark, FnSari, BoundTest::Below20},
    {FnSari, FnAlarmNr, BoundTest::Below20},
    {FnAlarmNr, FnPin, BoundTest::None},
    {FnPin, FnVolumes, BoundTest::None},
    {FnVolumes, FnRangeAlarm, BoundTest::None},
    {FnRangeAlarm, FnOptions, BoundTest::None},
    {FnOptions, FnOffHook, BoundTest::None},
    {FnOffHook, FnShock, BoundTest::None},
    {FnPreAlarm, FnBusyNumbers, BoundTest::Below20},
    {FnBusyTimer, FnAlarmProtocol, BoundTest::None},
    {FnDtmf, FnPhrase, BoundTest::Below20},
    {FnPhrase, FnDialPause, BoundTest::Below20},
    {FnDialPause, FnRingType, BoundTest::Below20},
    {FnRingType, FnBattery, BoundTest::Below20},
    {FnBattery, 0, BoundTest::None},
};
} // namespace

const ReadAllStep* findReadAllStep(int answeredId) {
    for (const auto& row : kOrder) {
        if (row.answered == answeredId) {
            return &row;
        }
    }
    return nullptr;
}

int refusalContinuesAs(int answeredId) {
    switch (answeredId) {
    case FnShock:
        return FnPreAlarm;
    case FnPhrase:
    case FnRingType:
        return answeredId;
    default:
        return 0;
    }
}

int readAllStepCount() {
    return static_cast<int>(sizeof kOrder / sizeof kOrder[0]);
}

int advanceReadAll(int answeredId, int& fnr) {
    const ReadAllStep* row = findReadAllStep(answeredId);
    if (row == nullptr || fnr <= 0) {
        return 0;
    }
    if (row->next == 0) {
        fnr = 0;
        return 0;
    }
    if (row->test != BoundTest::None && fnr >= 20) {
        if (row->test == BoundTest::Below20) {
            fnr = 0;
        }
        return 0;
    }
    fnr += 1;
    return row->next;
}

} // namespace conn
