// Read-all and write-all as the window shows them: the chain's progress bar
// and its note, the Lumo view's groups, and the hidden read-all button. The
// groups are replaced by scripted readers, writers and decoders on a scripted
// unit on a real pty. The chain machinery itself is tested without a window
// (test_chains.cpp).
#include "ChainScript.h"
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

using namespace chainscript;

namespace {

class ChainTest : public ScriptedChains<ConnTest> {
protected:
    // The window in the given view, connected, with every group scripted.
    void connect(bool fullView) {
        makeForm(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        scriptGroups();
        startLowBaud();
        ASSERT_TRUE(answer("r 0"));
        tick(); // the serial-number read goes out
    }

    // The window's write button of a scripted writer.
    QAbstractButton* buttonOf(int id) {
        const char* name = chainscript::buttonOf(id);
        return name != nullptr ? form->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    }

    // Disables every write button, then enables the given ones.
    void enableOnly(std::initializer_list<QAbstractButton*> buttons) {
        for (int id : kIds) {
            if (QAbstractButton* b = buttonOf(id)) {
                form->markWrite(b, false);
            }
        }
        form->markWrite(form->ui.ButtonBusyNoLumo_W, false);
        for (QAbstractButton* b : buttons) {
            form->markWrite(b, true);
        }
    }
};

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
            form->markWrite(b, true);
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
    form->markWrite(form->ui.ButtonBusyNoLumo_W, true);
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
