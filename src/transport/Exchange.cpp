/*
 * Moves one sequence at a time from the user-interface thread to the worker thread. PlaceSequence
 * fills pendingValue and sets pendingFlag; TakeSequence empties it, and only then can the next
 * sequence be placed. Every field is touched only while the base class's lock is held.
 */
#include "transport/Exchange.h"

#include "transport/platform/Clock.h"
#include "vartype/VTVector.h"

CExchange::CExchange() : pendingValue(CVartypeRegistry::Instance()) {}

CExchange::~CExchange() {
    // Queue and pending value go first; the base then takes the lock for good.
    Guard g(*this);
    receiveQueue.clear();
    pendingValue.Reset();
}

bool CExchange::PlaceSequence(const CVartypeIntf& value) {
    Guard g(*this);
    if (value.TypeId() != CVTVector::s_typeId || pendingFlag)
        return false;
    pendingValue.Assign(value);
    pendingFlag = true;
    return true;
}

bool CExchange::PlaceSequence(const CVartype& value) {
    // The holder's value is reached without creating one in an empty holder.
    if (value.Empty())
        return false;
    return PlaceSequence(const_cast<CVartype&>(value).Value());
}

bool CExchange::TakeSequence(std::uint8_t* buffer, int& size, int& transmitDelay) {
    CVartype local(CVartypeRegistry::Instance());
    bool taken = false;
    {
        Guard g(*this);
        if (pendingFlag) {
            // The value is copied to a local under the lock and written into the buffer after
            // release, so the copy into the buffer runs without the lock.
            local.Assign(pendingValue.Value());
            pendingFlag = false;
            taken = true;
        }
    }
    if (!taken) {
        size = 0;
        return false;
    }
    int delay;
    {
        Guard g(*this);
        delay = charDelay;
    }
    transmitDelay = delay;
    // A zero or negative size gives zero capacity, so nothing is copied and size becomes 0.
    std::size_t capacity = size > 0 ? static_cast<std::size_t>(size) : 0;
    size = static_cast<int>(local.Value().CopyRaw(buffer, capacity));
    return true;
}

void CExchange::PushReceived(std::uint8_t byte) {
    PushReceived(byte, platform::ProcessClockMs());
}

bool CExchange::Pending() {
    Guard g(*this);
    return pendingFlag;
}

std::size_t CExchange::ReceivedCount() {
    Guard g(*this);
    return receiveQueue.size();
}
