// Read-all and write-all on the real controller of a unit's session without a
// window and a scripted unit on a real pty: the groups are replaced by
// scripted readers, writers and decoders, so these tests see only the chain
// machinery (tables, refusals, stops, what write-all writes). The session
// shows the full view; the groups write-all writes are the model's marks.
#include "ChainScript.h"
#include "SessionFixture.h"

#include "connection/ChainProgress.h"
#include "connection/FunctionIds.h"
#include "connection/ReadAll.h"
#include "connection/WriteAll.h"
#include "config/WriteCheck.h"
#include "model/UnitModel.h"

#include <set>
#include <string>
#include <vector>

using namespace chainscript;

namespace {

class SessionChainTest : public ScriptedChains<SessionTest> {
protected:
    // Connected, with every group scripted.
    void connect() {
        scriptGroups();
        // No read-back after write-all (the write check's verify): these
        // tests see the writes alone.
        session->writeCheck().setVerify(false);
        startLowBaud();
        ASSERT_TRUE(answer("r 0"));
        tick(); // the serial-number read goes out
    }

    // Write-all writes the groups of the given ids and no other.
    void markOnly(std::initializer_list<int> ids) {
        session->model().clearMarks();
        for (int id : ids) {
            session->model().setMarked(buttonOf(id), true);
        }
    }
};

} // namespace

TEST_F(SessionChainTest, ReadAllRunsInTheTableOrderAndEndsAtTheBattery) {
    connect();
    std::vector<int> read;
    int maxStep = 0;
    for (int id; (id = nextCommand()) != 0;) {
        read.push_back(id);
        maxStep = std::max(maxStep, conn().progress().stepShown());
        replyOk(id);
    }
    EXPECT_EQ(read, kReadAllOrder);
    EXPECT_EQ(maxStep, readAllStepCount());
    EXPECT_EQ(conn().readAllStep(), 0);
    EXPECT_EQ(conn().outstanding().function, 0);
    EXPECT_EQ(conn().state(), Conn::Ready);
    EXPECT_EQ(front->statusText(), text(TextKey::labelStatus14));
    EXPECT_EQ(front->statusColour(), StatusColour::Lime);
    // The battery's answer records where the chains stand, in the log file
    // as well.
    EXPECT_NE(debugText().find(" [fnr:19,wnr:0]"), std::string::npos);
}

TEST_F(SessionChainTest, RefusalsOfTheOptionalGroupsLetReadAllGoOn) {
    connect();
    std::vector<int> read;
    for (int id; (id = nextCommand()) != 0;) {
        read.push_back(id);
        const bool lacking = id == FnShock || id == FnPhrase || id == FnRingType;
        if (lacking) {
            reply("r 1");
        } else {
            replyOk(id);
        }
    }
    // The unit lacks the sensors, the phrase and the ring settings: the pair
    // of the sensors is skipped, the other steps follow.
    std::vector<int> expected;
    for (int id : kReadAllOrder) {
        if (id != FnPreAlarm) {
            expected.push_back(id);
        }
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(conn().readAllStep(), 0);
    EXPECT_EQ(front->statusColour(), StatusColour::Lime);
}

TEST_F(SessionChainTest, AStoppedChainLeavesNoCounterSoTheNextCommandWorks) {
    struct Case {
        int failAt;
        const char* answerText;
    } cases[] = {{FnAc, "r 1"},             // a refusal where none is expected
                 {FnPin, "garbage"},        // an answer that fits nothing
                 {FnPreAlarm, "r 1"},       // the second of a pair
                 {FnBusyNumbers, "r 2"}};   // a pair whose first answer does not fit
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        makeSession();
        connect();
        for (int id; (id = nextCommand()) != 0;) {
            if (id == c.failAt) {
                reply(c.answerText);
                break;
            }
            replyOk(id);
        }
        EXPECT_EQ(nextCommand(), 0); // nothing follows
        EXPECT_EQ(conn().readAllStep(), 0);
        EXPECT_EQ(conn().writeAllStepsLeft(), 0);
        EXPECT_FALSE(conn().groupReading());
        EXPECT_FALSE(conn().groupWriting());
        EXPECT_EQ(conn().outstanding().function, 0);
        EXPECT_EQ(conn().state(), Conn::Ready);
        // A single command afterwards starts its own time-out and ends lime.
        conn().setTicks(30);
        ASSERT_TRUE(conn().submitCommand(readText(FnPin), FnPin));
        EXPECT_EQ(conn().ticks(), 0);
        EXPECT_EQ(nextCommand(), FnPin);
        reply("r 0 1234 ffff");
        EXPECT_EQ(conn().outstanding().function, 0);
        EXPECT_EQ(front->statusColour(), StatusColour::Lime);
    }
}

TEST_F(SessionChainTest, WriteAllWritesTheEnabledGroupsInOrderAndTheBusyNumbersLast) {
    connect();
    finishChain();
    struct Case {
        std::initializer_list<int> marked;
        std::vector<int> written;
    } cases[] = {
        {{FnPin, FnBusyNumbers}, {FnPin, FnBusyNumbers, FnBusyTimer}},
        {{FnPin}, {FnPin}},
        {{FnBusyNumbers}, {FnBusyNumbers, FnBusyTimer}},
        {{}, {}},
        // Every write of the order and the busy numbers: none is cut off.
        // (The feature package is no group of the model: only the window's
        // package button has write-all write it.)
        {{FnAc, FnSari, FnAlarmNr, FnPin, FnVolumes, FnRangeAlarm, FnPhrase, FnOptions, FnOffHook, FnRingType,
          FnAlarmProtocol, FnShock, FnDialPause, FnPcNumber, FnBusyNumbers},
         {FnAc, FnSari, FnAlarmNr, FnPin, FnVolumes, FnRangeAlarm, FnPhrase, FnOptions, FnOffHook, FnRingType,
          FnAlarmProtocol, FnDtmf, FnShock, FnPreAlarm, FnDialPause, FnPcNumber, FnBusyNumbers, FnBusyTimer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.size());
        markOnly(c.marked);
        EXPECT_EQ(writeAll(), c.written);
        EXPECT_EQ(conn().writeAllStepsLeft(), 0);
        EXPECT_EQ(conn().outstanding().function, 0);
        EXPECT_EQ(conn().state(), Conn::Ready);
    }
}

TEST_F(SessionChainTest, AWriteThatSendsNothingLetsWriteAllGoOn) {
    connect();
    finishChain();
    silentWriters = {FnAc};
    markOnly({FnAc, FnPin, FnBusyNumbers});
    EXPECT_EQ(writeAll(), (std::vector<int>{FnPin, FnBusyNumbers, FnBusyTimer}));
    // The end is not green: a group sent nothing.
    EXPECT_EQ(front->statusColour(), StatusColour::Red);
}

TEST_F(SessionChainTest, WriteAllAndReadAllButtonsDoNothingWhileBusy) {
    connect();
    ASSERT_EQ(nextCommand(), FnSerialNumber);
    replyOk(FnSerialNumber);
    ASSERT_EQ(nextCommand(), FnFeaturePack); // read-all runs: Busy
    ASSERT_EQ(conn().state(), Conn::Busy);
    markOnly({FnPin});
    conn().writeAllClick();
    conn().readAllClick();
    EXPECT_EQ(conn().writeAllStepsLeft(), 0);
    EXPECT_EQ(conn().readAllStep(), 2);
    EXPECT_EQ(conn().outstanding().function, FnFeaturePack);
    EXPECT_EQ(nextCommand(), 0);
}

TEST_F(SessionChainTest, ASlowUnitIsReadWholeEachAnswerWithinItsOwnTimeOut) {
    connect();
    std::vector<int> read;
    for (int id; (id = nextCommand()) != 0;) {
        read.push_back(id);
        // 3 s for every answer: far more than one time-out for the whole run.
        if (conn().state() == Conn::Busy) {
            for (int t = 0; t < 30; ++t) {
                tick();
            }
        }
        ASSERT_NE(conn().state(), Conn::Idle) << "timed out at " << id;
        replyOk(id);
    }
    EXPECT_EQ(read, kReadAllOrder);
    EXPECT_EQ(conn().state(), Conn::Ready);
    EXPECT_EQ(conn().readAllStep(), 0);
}

TEST_F(SessionChainTest, AUnitThatStopsAnsweringInAChainTimesOut) {
    connect();
    for (int id; (id = nextCommand()) != 0;) {
        if (id == FnPin) {
            break; // the unit falls silent
        }
        replyOk(id);
    }
    for (int t = 0; t < 46 && conn().state() != Conn::Idle; ++t) {
        tick();
    }
    EXPECT_EQ(conn().readAllStep(), 0);
    EXPECT_NE(debugText().find("TIMEOUT"), std::string::npos);
}
