// The chain machinery's tests replace every group by a scripted one: a
// reader sends "q <id>", a writer "w <id>", a decoder takes any success
// answer (and sends the second command of a pair), so that a test sees only
// the chains (tables, refusals, stops, what write-all writes). Shared by the
// tests on a session without a window (test_chains.cpp) and those of the
// window's side of the chains (test_chains_window.cpp): Fixture is
// SessionTest or ConnTest.
#pragma once

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "connection/WriteAll.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace chainscript {

using namespace conn;


// The second command of a group that needs two (0 for the others).
inline int secondOf(int id) {
    switch (id) {
    case FnShock:
        return FnPreAlarm;
    case FnBusyNumbers:
        return FnBusyTimer;
    case FnAlarmProtocol:
        return FnDtmf;
    default:
        return 0;
    }
}

inline std::string readText(int id) {
    return "{'q " + std::to_string(id) + "'0dh 0ah}";
}
inline std::string writeText(int id) {
    return "{'w " + std::to_string(id) + "'0dh 0ah}";
}

// Every id a chain can reach.
inline const int kIds[] = {FnSerialNumber, FnFeaturePack, FnFirmware, FnAc,         FnPark,          FnSari,
                    FnAlarmNr,      FnPin,         FnVolumes,  FnRangeAlarm, FnOptions,       FnOffHook,
                    FnShock,        FnPreAlarm,    FnBusyNumbers, FnBusyTimer, FnAlarmProtocol, FnDtmf,
                    FnPhrase,       FnDialPause,   FnRingType, FnBattery,    FnPcNumber};

// The write button (the group's name in the model's marks) of each scripted
// writer.
inline const char* buttonOf(int id) {
    switch (id) {
    case FnAc:
        return "ButtonAc_W";
    case FnSari:
        return "ButtonSari_W";
    case FnAlarmNr:
        return "ButtonAlarmNr_W";
    case FnPin:
        return "ButtonPin_W";
    case FnVolumes:
        return "ButtonLsVol_W";
    case FnRangeAlarm:
        return "ButtonRangeAl_W";
    case FnPhrase:
        return "ButtonPhrase_W";
    case FnOptions:
        return "ButtonOptionsBronda_W";
    case FnOffHook:
        return "ButtonOffHook_W";
    case FnRingType:
        return "ButtonGroupRing_W";
    case FnAlarmProtocol:
        return "ButtonTV_W";
    case FnShock:
        return "ButtonShocksBronda_W";
    case FnDialPause:
        return "ButtonDialPause_W";
    case FnPcNumber:
        return "ButtonPCNr_W";
    case FnFeaturePack:
        return "ButtonFeaturePack_W";
    case FnBusyNumbers:
        return "ButtonBusyNo_W";
    default:
        return nullptr;
    }
}

// The read-all order of the table: serial number to battery, the pairs in
// their own order.
inline const std::vector<int> kReadAllOrder = {
    FnSerialNumber, FnFeaturePack, FnFirmware,    FnAc,        FnPark,          FnSari,  FnAlarmNr, FnPin,
    FnVolumes,      FnRangeAlarm,  FnOptions,     FnOffHook,   FnShock,         FnPreAlarm,
    FnBusyNumbers,  FnBusyTimer,   FnAlarmProtocol, FnDtmf,    FnPhrase,        FnDialPause, FnRingType,
    FnBattery};

template <class Fixture>
class ScriptedChains : public Fixture {
protected:
    // Every group but the identification (it makes the connection Ready)
    // replaced by a scripted one; the writers are named by their write
    // buttons.
    void scriptGroups() {
        for (int id : kIds) {
            if (id == FnSerialNumber || id == FnFeaturePack) {
                continue;
            }
            this->conn().registerReader(id, [this, id] { this->conn().submitCommand(readText(id), id); });
            this->conn().registerDecoder(id, [this, id](const AnswerLine& line) { return decode(id, line); });
        }
        std::size_t count = 0;
        const WriteAllStep* order = writeAllOrder(count);
        std::vector<int> writeIds;
        for (std::size_t i = 0; i < count; ++i) {
            writeIds.push_back(order[i].id);
        }
        writeIds.push_back(writeAllLast());
        for (int id : writeIds) {
            this->conn().registerWriter(id, buttonOf(id), buttonOf(id), [this, id] {
                if (silentWriters.count(id) == 0) {
                    this->conn().submitCommand(writeText(id), id);
                }
            });
        }
    }

    AnswerEnd decode(int id, const AnswerLine& line) {
        if (line.isRefusal() && (id == FnShock || id == FnPhrase || id == FnRingType)) {
            return AnswerEnd::Refused;
        }
        if (!line.isSuccess()) {
            return AnswerEnd::Stop;
        }
        if (const int second = secondOf(id); second != 0) {
            const bool writing = this->conn().writeAllStepsLeft() > 0 || lastWasWrite;
            if (writing) {
                this->conn().submitGroupWrite(writeText(second), second);
            } else {
                this->conn().submitGroupRead(readText(second), second);
            }
            return AnswerEnd::Pending;
        }
        return AnswerEnd::Done;
    }

    // The id of the command the program sent since the last one ("q 7",
    // "w 6"), 0 for none, -1 for anything else. `c 34` is the serial read.
    int nextCommand() {
        const std::string line = this->sentSinceLastRead();
        if (line.empty()) {
            return 0;
        }
        if (line.find("\r\n") != line.size() - 2) {
            return -1; // not one command line
        }
        if (line == "c 34\r\n") {
            return FnSerialNumber;
        }
        if (line == "c 254\r\n") {
            return FnFeaturePack;
        }
        if (line.size() < 4 || (line[0] != 'q' && line[0] != 'w')) {
            return -1;
        }
        lastWasWrite = line[0] == 'w';
        return std::stoi(line.substr(2));
    }

    // Answers the outstanding command and runs the tick that handles it.
    void reply(const std::string& line) {
        ASSERT_TRUE(this->answer(line));
        this->tick();
    }
    // A success answer that fits the group of id.
    void replyOk(int id) {
        reply(id == FnSerialNumber  ? "r 0 0012300001"
              : id == FnFeaturePack ? "r 0 F0FF"
                                    : "r 0 0000 0000");
    }
    // Answers every command of the chain under way with success.
    void finishChain() {
        for (int id; (id = nextCommand()) != 0;) {
            replyOk(id);
        }
    }

    // Runs write-all and answers every write with success; returns the ids
    // written, in order.
    std::vector<int> writeAll() {
        std::vector<int> written;
        this->conn().writeAllClick();
        for (int id; (id = nextCommand()) != 0;) {
            written.push_back(id);
            replyOk(id);
        }
        return written;
    }

    std::set<int> silentWriters;
    bool lastWasWrite = false;
};

} // namespace chainscript
