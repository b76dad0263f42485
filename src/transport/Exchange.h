// The exchange object: the only object the user-interface thread and the
// engine's worker thread share. Every field below is read or written only
// while the lock (CDefaultApi::lock) is held.
#pragma once

#include <cstdint>

#include "transport/DefaultApi.h"
#include "transport/ReceiveQueue.h"
#include "vartype/Vartype.h"

class CExchange : public CDefaultApi {
public:
    CExchange();
    ~CExchange() override;

    bool HasExchange() override { return true; }

    // User-interface thread: places a sequence value for sending. The value is
    // dropped (false) when it is not of the type "vector" or when a sequence
    // is already waiting; there is no queue of sequences.
    bool PlaceSequence(const CVartypeIntf& value);
    // The same for a holder; an empty holder is dropped.
    bool PlaceSequence(const CVartype& value);

    // Worker thread: takes the waiting sequence, if any, into buffer (at most
    // size bytes; bytes beyond are never sent) and sets size to the bytes
    // written (0 when none was waiting). When one was taken, transmitDelay
    // becomes charDelay. Returns whether a sequence was taken.
    bool TakeSequence(std::uint8_t* buffer, int& size, int& transmitDelay);

    // Worker thread: appends one received byte with the current process clock,
    // or with the given process-clock time (taken before the lock). Runs once
    // per received byte, hence inline: one lock, one push.
    void PushReceived(std::uint8_t byte);
    void PushReceived(std::uint8_t byte, std::int64_t time) {
        Guard g(*this);
        receiveQueue.push_back({byte, time});
    }

    // User-interface thread: removes the oldest received byte into out;
    // false when the queue is empty.
    bool PopReceived(rcvd_data_t& out) {
        Guard g(*this);
        if (receiveQueue.empty())
            return false;
        out = receiveQueue.front();
        receiveQueue.pop_front();
        return true;
    }

    // Snapshots under the lock, for the owner and for tests.
    bool Pending();
    std::size_t ReceivedCount();

    CVartype pendingValue;
    bool pendingFlag = false;
    CReceiveQueue receiveQueue;
    int charDelay = 0;
};
