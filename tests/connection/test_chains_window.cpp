// Read-all and write-all as the window shows them: the chain's progress bar
// and its note, the Lumo view's groups, and the hidden read-all button. The
// groups are replaced by scripted readers, writers and decoders on a scripted
// unit on a real pty. The chain machinery itself is tested without a window
// (test_chains.cpp).
#include "ConnFixture.h"

#include "connection/ChainProgress.h"
#include "connection/FunctionIds.h"
#include "connection/ReadAll.h"
#include "connection/WriteAll.h"

#include <QLabel>
#include <QProgressBar>

#include <set>
#include <string>
#include <vector>

using namespace conn;

namespace {

// The second command of a group that needs two (0 for the others).
int secondOf(int id) {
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

std::string readText(int id) {
    return "{'q " + std::to_string(id) + "'0dh 0ah}";
}
std::string writeText(int id) {
    return "{'w " + std::to_string(id) + "'0dh 0ah}";
}

// Every id a chain can reach.
const int kIds[] = {FnSerialNumber, FnFeaturePack, FnFirmware, FnAc,         FnPark,          FnSari,
                    FnAlarmNr,      FnPin,         FnVolumes,  FnRangeAlarm, FnOptions,       FnOffHook,
                    FnShock,        FnPreAlarm,    FnBusyNumbers, FnBusyTimer, FnAlarmProtocol, FnDtmf,
                    FnPhrase,       FnDialPause,   FnRingType, FnBattery,    FnPcNumber};

class ChainTest : public ConnTest {
protected:
    // The window in the given view, connected, with every group scripted.
    void connect(bool fullView) {
        makeForm(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        // The identification group stays as it is (it makes the connection
        // Ready); every other group is scripted.
        for (int id : kIds) {
            if (id == FnSerialNumber || id == FnFeaturePack) {
                continue;
            }
            conn().registerReader(id, [this, id] { conn().submitCommand(readText(id), id); });
            conn().registerDecoder(id, [this, id](const AnswerLine& line) { return decode(id, line); });
        }
        std::size_t count = 0;
        const WriteAllStep* order = writeAllOrder(count);
        std::vector<int> writeIds;
        for (std::size_t i = 0; i < count; ++i) {
            writeIds.push_back(order[i].id);
        }
        writeIds.push_back(writeAllLast());
        for (int id : writeIds) {
            const QByteArray button = buttonOf(id)->objectName().toLatin1();
            conn().registerWriter(id, button.constData(), button.constData(), [this, id] {
                if (silentWriters.count(id) == 0) {
                    conn().submitCommand(writeText(id), id);
                }
            });
        }
        startLowBaud();
        ASSERT_TRUE(answer("r 0"));
        tick(); // the serial-number read goes out
    }

    // A write button for each scripted writer (the window's own buttons).
    QAbstractButton* buttonOf(int id) {
        auto& ui = form->ui;
        switch (id) {
        case FnAc:
            return ui.ButtonAc_W;
        case FnSari:
            return ui.ButtonSari_W;
        case FnAlarmNr:
            return ui.ButtonAlarmNr_W;
        case FnPin:
            return ui.ButtonPin_W;
        case FnVolumes:
            return ui.ButtonLsVol_W;
        case FnRangeAlarm:
            return ui.ButtonRangeAl_W;
        case FnPhrase:
            return ui.ButtonPhrase_W;
        case FnOptions:
            return ui.ButtonOptionsBronda_W;
        case FnOffHook:
            return ui.ButtonOffHook_W;
        case FnRingType:
            return ui.ButtonGroupRing_W;
        case FnAlarmProtocol:
            return ui.ButtonTV_W;
        case FnShock:
            return ui.ButtonShocksBronda_W;
        case FnDialPause:
            return ui.ButtonDialPause_W;
        case FnPcNumber:
            return ui.ButtonPCNr_W;
        case FnFeaturePack:
            return ui.ButtonFeaturePack_W;
        case FnBusyNumbers:
            return ui.ButtonBusyNo_W;
        default:
            return nullptr;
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
            const bool writing = form->connection->writeAllStepsLeft() > 0 || lastWasWrite;
            if (writing) {
                conn().submitGroupWrite(writeText(second), second);
            } else {
                conn().submitGroupRead(readText(second), second);
            }
            return AnswerEnd::Pending;
        }
        return AnswerEnd::Done;
    }

    // The id of the command the program sent since the last one ("q 7",
    // "w 6"), 0 for none, -1 for anything else. `c 34` is the serial read.
    int nextCommand() {
        const std::string line = sentSinceLastRead();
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
        ASSERT_TRUE(answer(line));
        tick();
    }
    // A success answer that fits the group of id.
    void replyOk(int id) {
        reply(id == FnSerialNumber  ? "r 0 0012300001"
              : id == FnFeaturePack ? "r 0 F0FF"
                                    : "r 0 0000 0000");
    }

    // Disables every write button, then enables the given ones.
    void enableOnly(std::initializer_list<QAbstractButton*> buttons) {
        for (int id : kIds) {
            if (QAbstractButton* b = buttonOf(id)) {
                b->setEnabled(false);
            }
        }
        form->ui.ButtonBusyNoLumo_W->setEnabled(false);
        for (QAbstractButton* b : buttons) {
            b->setEnabled(true);
        }
    }

    // Runs write-all from the button and answers every write with success;
    // returns the ids written, in order.
    std::vector<int> writeAll() {
        std::vector<int> written;
        conn().writeAllClick();
        for (int id; (id = nextCommand()) != 0;) {
            written.push_back(id);
            replyOk(id);
        }
        return written;
    }

    std::set<int> silentWriters;
    bool lastWasWrite = false;
};

// The read-all order of the table: serial number to battery, the pairs in
// their own order.
const std::vector<int> kReadAllOrder = {
    FnSerialNumber, FnFeaturePack, FnFirmware,    FnAc,        FnPark,          FnSari,  FnAlarmNr, FnPin,
    FnVolumes,      FnRangeAlarm,  FnOptions,     FnOffHook,   FnShock,         FnPreAlarm,
    FnBusyNumbers,  FnBusyTimer,   FnAlarmProtocol, FnDtmf,    FnPhrase,        FnDialPause, FnRingType,
    FnBattery};

} // namespace

TEST_F(ChainTest, ReadAllRunsInTheTableOrderAndEndsAtTheBattery) {
    for (bool fullView : {false, true}) {
        SCOPED_TRACE(fullView ? "full view" : "Lumo view");
        connect(fullView);
        std::vector<int> read;
        for (int id; (id = nextCommand()) != 0;) {
            read.push_back(id);
            EXPECT_FALSE(form->findChild<QProgressBar*>(QStringLiteral("ProgressBarChain"))->isHidden());
            EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LabelChainProgress"))->text(),
                      "Reading: " + conn().progress().groupName(id));
            replyOk(id);
        }
        EXPECT_EQ(read, kReadAllOrder);
        EXPECT_NE(manualText().find(" [fnr:19,wnr:0]"), std::string::npos);
        // The bar goes; a complete read-all leaves no note.
        EXPECT_TRUE(form->findChild<QProgressBar*>(QStringLiteral("ProgressBarChain"))->isHidden());
        EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("LabelChainProgress"))->isHidden());
        conn().closeConnection();
        form.reset();
    }
}

TEST_F(ChainTest, AStoppedChainLeavesNoCounterSoTheNextCommandWorks) {
    struct Case {
        int failAt;
        const char* answerText;
    } cases[] = {{FnAc, "r 1"},             // a refusal where none is expected
                 {FnPin, "garbage"},        // an answer that fits nothing
                 {FnPreAlarm, "r 1"},       // the second of a pair
                 {FnBusyNumbers, "r 2"}};   // a pair whose first answer does not fit
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        connect(false);
        for (int id; (id = nextCommand()) != 0;) {
            if (id == c.failAt) {
                reply(c.answerText);
                break;
            }
            replyOk(id);
        }
        EXPECT_EQ(nextCommand(), 0); // nothing follows
        EXPECT_TRUE(form->findChild<QProgressBar*>(QStringLiteral("ProgressBarChain"))->isHidden());
        EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LabelChainProgress"))->text(),
                  "Read-all stopped at " + conn().progress().groupName(c.failAt));
        conn().closeConnection();
        form.reset();
    }
}

TEST_F(ChainTest, WriteAllWritesTheEnabledGroupsInOrderAndTheBusyNumbersLast) {
    connect(true);
    for (int id; (id = nextCommand()) != 0;) {
        replyOk(id);
    }
    auto& ui = form->ui;
    struct Case {
        std::vector<QAbstractButton*> enabled;
        std::vector<int> written;
        const char* note;
    } cases[] = {
        {{ui.ButtonPin_W, ui.ButtonBusyNo_W}, {FnPin, FnBusyNumbers, FnBusyTimer}, "Written: PIN, busy numbers"},
        {{ui.ButtonPin_W}, {FnPin}, "Written: PIN"},
        {{ui.ButtonBusyNo_W}, {FnBusyNumbers, FnBusyTimer}, "Written: busy numbers"},
        {{}, {}, "nothing written"},
        // Every write of the order and the busy numbers: none is cut off.
        {{ui.ButtonAc_W, ui.ButtonSari_W, ui.ButtonAlarmNr_W, ui.ButtonPin_W, ui.ButtonLsVol_W,
          ui.ButtonRangeAl_W, ui.ButtonPhrase_W, ui.ButtonOptionsBronda_W, ui.ButtonOffHook_W,
          ui.ButtonGroupRing_W, ui.ButtonTV_W, ui.ButtonShocksBronda_W, ui.ButtonDialPause_W, ui.ButtonPCNr_W,
          ui.ButtonFeaturePack_W, ui.ButtonBusyNo_W},
         {FnAc, FnSari, FnAlarmNr, FnPin, FnVolumes, FnRangeAlarm, FnPhrase, FnOptions, FnOffHook, FnRingType,
          FnAlarmProtocol, FnDtmf, FnShock, FnPreAlarm, FnDialPause, FnPcNumber, FnFeaturePack, FnBusyNumbers,
          FnBusyTimer},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.size());
        enableOnly({});
        for (QAbstractButton* b : c.enabled) {
            b->setEnabled(true);
        }
        // The window's package button takes part in write-all.
        EXPECT_EQ(writeAll(), c.written);
        EXPECT_TRUE(form->findChild<QProgressBar*>(QStringLiteral("ProgressBarChain"))->isHidden());
        if (c.note) {
            EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LabelChainProgress"))->text(), QString::fromUtf8(c.note));
        }
    }
}

TEST_F(ChainTest, AWriteThatSendsNothingLetsWriteAllGoOn) {
    connect(true);
    for (int id; (id = nextCommand()) != 0;) {
        replyOk(id);
    }
    silentWriters = {FnAc, FnFeaturePack};
    enableOnly({form->ui.ButtonAc_W, form->ui.ButtonPin_W, form->ui.ButtonFeaturePack_W, form->ui.ButtonBusyNo_W});
    writeAll();
    // The groups that sent nothing are named.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("LabelChainProgress"))->text(),
              QStringLiteral("Written: PIN, busy numbers; Not written: authentication code, feature package"));
}

TEST_F(ChainTest, TheLumoViewWritesTheLumoBusyNumbersAndNotTheFullViewOnlyGroups) {
    connect(false);
    for (int id; (id = nextCommand()) != 0;) {
        replyOk(id);
    }
    conn().registerWriter(FnBusyNumbers, "ButtonBusyNo_W", "ButtonBusyNoLumo_W",
                          [this] { conn().submitCommand(writeText(FnBusyNumbers), FnBusyNumbers); });
    enableOnly({form->ui.ButtonAlarmNr_W, form->ui.ButtonDialPause_W, form->ui.ButtonPin_W,
                form->ui.ButtonBusyNo_W});
    EXPECT_EQ(writeAll(), (std::vector<int>{FnPin}));
    form->ui.ButtonBusyNoLumo_W->setEnabled(true);
    EXPECT_EQ(writeAll(), (std::vector<int>{FnPin, FnBusyNumbers, FnBusyTimer}));
}

TEST_F(ChainTest, TheHiddenReadAllButtonReadsTheWholeUnitAgain) {
    connect(false);
    for (int id; (id = nextCommand()) != 0;) {
        replyOk(id);
    }
    form->ui.ButtonAll_R->setEnabled(true);
    form->ui.ButtonAll_R->click();
    std::vector<int> read;
    for (int id; (id = nextCommand()) != 0;) {
        read.push_back(id);
        replyOk(id);
    }
    EXPECT_EQ(read, kReadAllOrder);
    EXPECT_EQ(form->connection->readAllStep(), 0);
}
