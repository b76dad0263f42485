// The controller against units that misbehave quietly: late answers, an
// identification that is no serial number, a unit that never ends its line,
// and the Start button released or toggled in every way while an attempt runs.
#include "ConnFixture.h"

#include "connection/FunctionIds.h"
#include "transport/Exchange.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

using namespace conn;

namespace {

const QString kNotSerialText = QStringLiteral("Unit not identified: its answer is not a serial number");

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

class MendsTest : public ConnTest {
protected:
    // 19200-baud mode: Start pressed, wake-up sent, TIMEOUT_PRE: Connecting.
    void wakeUnit() {
        form->ui.SpeedButtonStart->click();
        for (int t = 0; t < 13; ++t) {
            tick();
            ASSERT_TRUE(waitTaken()); // the worker takes one piece before the next
        }
        ASSERT_EQ(form->connection->state(), Conn::Connecting);
        expectCommand("  C 3");
    }
    // One connect retry: four quiet ticks, then "C 4" on the fifth.
    void retry() {
        for (int t = 0; t < 5; ++t) {
            tick();
        }
        expectCommand("C 4");
    }
    // A new window on a new unit: nothing the former window sent is left
    // on the line.
    void freshForm(const QStringList& args = {}) {
        if (form) {
            conn().closeConnection();
            form.reset();
        }
        unit = std::make_unique<ScriptedUnit>();
        makeForm(args);
    }
    QLineEdit* serialField() const {
        return form->lumoView ? form->ui.EditSerialNumberLumo : form->ui.EditSerialNumber;
    }
};

// ------------------------------------------------------------------ late answers

// A unit that answers 1.5 s late: its answer to the wake-up comes after two
// "C 4" retries, and their answers come after it, while the serial number is
// being read. They are not taken for the serial number (000000000000) nor for
// the feature package ("No Features"), whether they come tick by tick or in
// one burst with the serial answer.
TEST_F(MendsTest, LateAnswersToConnectRetriesAreNotTakenForTheIdentification) {
    for (const bool burst : {false, true}) {
        SCOPED_TRACE(burst ? "in one burst" : "tick by tick");
        freshForm();
        wakeUnit();
        retry();
        retry();
        ASSERT_TRUE(answer("r 0")); // the wake-up's
        tick();
        expectCommand("c 34");
        EXPECT_EQ(form->connection->outstanding().function, FnSerialNumber);
        ASSERT_TRUE(answer("r 0"));
        ASSERT_TRUE(answer("r 0"));
        if (!burst) {
            tick();
            EXPECT_EQ(form->connection->state(), Conn::Connecting);
            EXPECT_EQ(form->connection->outstanding().function, FnSerialNumber);
            EXPECT_NE(form->statusColour(), StatusColour::Red);
        }
        ASSERT_TRUE(answer("r 0 0012300001"));
        tick();
        EXPECT_EQ(count(debugText(), "late answer to an earlier command, dropped: r 0\n"), 2);
        EXPECT_EQ(serialField()->text(), QStringLiteral("002910000001"));
        EXPECT_EQ(form->deviceSerialNumber, 1);
        expectCommand("c 254");
        ASSERT_TRUE(answer("r 0 F0FF"));
        tick();
        EXPECT_EQ(form->ui.ComboBoxFeaturePack->currentText(), QStringLiteral("BASIC"));
        EXPECT_EQ(form->featurePackage, 0xF0FF);
    }
}

// A unit that slept through the wake-up and the first retry answers only the
// second: two connect answers are owed that will never come. Its serial
// answer is still taken at once.
TEST_F(MendsTest, SerialAnswerIsTakenThoughEarlierConnectCommandsWentUnanswered) {
    makeForm();
    wakeUnit();
    retry();
    retry();
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Busy); // read-all goes on
    EXPECT_EQ(serialField()->text(), QStringLiteral("002910000001"));
    EXPECT_EQ(debugText().find("dropped"), std::string::npos);
}

// A connection that timed out with a command out: the slow unit's answer to
// it arrives on the next attempt, where it is the first line and so the
// connect answer; the answer to that attempt's own connect command, coming
// after it, is not taken for the serial number.
TEST_F(MendsTest, LateAnswerFromAConnectionThatTimedOutDoesNotSpoilTheNext) {
    makeForm();
    form->deviceSerialNumber = 1; // a known unit: no view setup, the 9600-baud mode stays
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    for (int t = 0; t < 46 && form->connection->state() == Conn::Busy; ++t) {
        tick();
    }
    ASSERT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    expectCommand("c 9");            // Start is down: the next attempt
    ASSERT_TRUE(answer("r 0 F0FF")); // the late answer to "c 254"
    tick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0")); // the answer to "c 9"
    tick();
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    EXPECT_EQ(form->connection->outstanding().function, FnSerialNumber);
    EXPECT_NE(form->statusColour(), StatusColour::Red);
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    EXPECT_EQ(serialField()->text(), QStringLiteral("002910000001"));
    EXPECT_NE(form->connection->state(), Conn::Connecting);
}

// ------------------------------------------------------------------ identification that is no serial number

TEST_F(MendsTest, SerialAnswerWithoutSerialNumberFailsAndTheAttemptIsRepeated) {
    makeForm();
    serialField()->setText(QStringLiteral("002910000001")); // the unit identified before
    form->setWindowTitle(QStringLiteral("kept"));
    startLowBaud();
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0"));
    tick();
    EXPECT_EQ(form->ui.EditStatusBar->text(), kNotSerialText);
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_NE(debugText().find("not a serial number: r 0\n"), std::string::npos);
    // Not identified: nothing shows the unit before, nothing is read.
    EXPECT_EQ(serialField()->text(), QString());
    EXPECT_EQ(serialField()->palette().color(QPalette::Base), form->colourOf(StatusColour::Red));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("kept"));
    EXPECT_EQ(form->deviceSerialNumber, 0);
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_EQ(form->connection->readAllStep(), 0);
    EXPECT_EQ(sentSinceLastRead(), "");
    // The answer time-out ends the attempt; Start is down: the next one begins.
    for (int t = 0; t < 46 && form->connection->state() == Conn::Connecting; ++t) {
        tick();
    }
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    expectCommand("c 9");
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
}

// Read again while Ready (the unit was identified on this connection), an
// answer that is no serial number changes nothing and is logged.
TEST_F(MendsTest, SerialReadWhileReadyAnsweredWithoutSerialNumberChangesNothing) {
    makeForm();
    bringToReady();
    for (const char* line : {"r 0", "r 1", "r 0 F0FF"}) {
        SCOPED_TRACE(line);
        form->ui.ButtonSerialNumberLumo_R->setEnabled(true);
        form->ui.ButtonSerialNumberLumo_R->click();
        expectCommand("c 34");
        ASSERT_TRUE(answer(line));
        tick();
        EXPECT_EQ(form->ui.EditSerialNumberLumo->text(), QStringLiteral("002910000001"));
        EXPECT_NE(debugText().find(std::string("not a serial number: ") + line + "\n"), std::string::npos);
        EXPECT_EQ(form->connection->state(), Conn::Ready);
        EXPECT_EQ(form->connection->outstanding().function, 0);
    }
}

// ------------------------------------------------------------------ Start released during an attempt

// Before the unit has answered the connect command, releasing Start ends the
// attempt at once: port closed, Idle, nothing more sent; pressing it again
// starts afresh.
TEST_F(MendsTest, StartReleasedBeforeTheConnectAnswerEndsTheAttemptAtOnce) {
    struct Case {
        const char* name;
        bool lowBaud;
        int ticks;        // after the press (19200-baud mode)
        const char* sent; // by then (the 9600-baud mode's "c 9" is read by startLowBaud)
    } cases[] = {
        {"waking, port not yet open", false, 0, ""},
        {"waking, port open", false, 3, ""},
        {"waking, wake-up under way", false, 8, "  C "},
        {"connecting, no answer yet", false, 13, "  C 3\r\n"},
        {"connecting after a retry", false, 18, "  C 3\r\nC 4\r\n"},
        {"connecting, 9600 baud", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        if (c.lowBaud) {
            startLowBaud();
        } else {
            form->ui.SpeedButtonStart->click();
            for (int t = 0; t < c.ticks; ++t) {
                tick();
                ASSERT_TRUE(waitTaken());
            }
        }
        EXPECT_EQ(unit->readUntil(c.sent), c.sent);
        form->ui.SpeedButtonStart->click(); // released
        EXPECT_EQ(form->connection->state(), Conn::Idle);
        EXPECT_TRUE(form->connection->exchange() == nullptr);
        EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
        EXPECT_EQ(form->ui.SpeedButtonStart->text(), form->startCaption);
        EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus13));
        EXPECT_EQ(form->statusColour(), StatusColour::Window);
        EXPECT_TRUE(form->ui.CheckBoxEasy->isEnabled());
        EXPECT_EQ(form->connection->outstanding().function, 0);
        // Further ticks change nothing.
        for (int t = 0; t < 60; ++t) {
            tick();
        }
        EXPECT_EQ(form->connection->state(), Conn::Idle);
        EXPECT_EQ(sentSinceLastRead(), "");
        form->ui.SpeedButtonStart->click(); // pressed again
        EXPECT_EQ(form->connection->state(), c.lowBaud ? Conn::Connecting : Conn::Waking);
    }
}

// Once the unit has answered the connect command, releasing Start tells it to
// leave service mode at once ("c 4"); its next line closes the port. A command
// that was out, and read-all, are given up.
TEST_F(MendsTest, StartReleasedAfterTheConnectAnswerDisconnectsAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> reach;
    } cases[] = {
        {"identification under way",
         [this] {
             startLowBaud();
             ASSERT_TRUE(answer("r 0"));
             tick();
             expectCommand("c 34");
         }},
        {"read-all under way",
         [this] {
             bringToReady();
             form->ui.ButtonAll_R->click();
             expectCommand("c 34");
             ASSERT_EQ(form->connection->readAllStep(), 1);
         }},
        {"a command out",
         [this] {
             bringToReady();
             form->ui.ButtonFeaturePack_R->setEnabled(true);
             form->ui.ButtonFeaturePack_R->click();
             expectCommand("c 254");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshForm();
        c.reach();
        form->ui.SpeedButtonStart->click(); // released
        expectCommand("c 4");
        EXPECT_EQ(form->connection->state(), Conn::Closing);
        EXPECT_EQ(form->connection->outstanding().function, FnDisconnect);
        EXPECT_EQ(form->connection->readAllStep(), 0);
        EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus3));
        const QString serialBefore = serialField()->text();
        ASSERT_TRUE(answer("r 0 0012300009")); // the answer to the command that was out
        tick();
        EXPECT_EQ(form->connection->state(), Conn::Idle);
        EXPECT_TRUE(form->connection->exchange() == nullptr);
        EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
        EXPECT_EQ(form->ui.EditStatusBar->text(), text(TextKey::labelStatus13));
        EXPECT_EQ(serialField()->text(), serialBefore);
        EXPECT_EQ(sentSinceLastRead(), "");
    }
}

// Pressed again while the disconnect answer is awaited, Start is not left
// down over an Idle window: the answer ends the connection and a new one
// begins.
TEST_F(MendsTest, StartPressedAgainWhileDisconnectingConnectsAgain) {
    makeForm();
    form->deviceSerialNumber = 1; // a known unit: no view setup, the 9600-baud mode stays
    bringToReady();
    form->ui.SpeedButtonStart->click(); // released
    expectCommand("c 4");
    form->ui.SpeedButtonStart->click(); // pressed again
    EXPECT_EQ(form->connection->state(), Conn::Closing);
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 9");
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    EXPECT_TRUE(form->ui.SpeedButtonStart->isChecked());
    EXPECT_NE(debugText().find("===== PORT closed!"), std::string::npos);
}

// During the test loop a command out never times out, but the disconnect
// request of a released Start does: the window does not stay in Closing.
TEST_F(MendsTest, StartReleasedDuringTheTestLoopEndsEvenWithoutAnswer) {
    makeForm();
    bringToReady();
    form->ui.ButtonTestLoop->setVisible(true);
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    form->ui.SpeedButtonStart->click();
    expectCommand("c 4");
    for (int t = 0; t < 46; ++t) {
        tick();
    }
    EXPECT_NE(debugText().find("===== TIMEOUT!"), std::string::npos);
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_TRUE(form->connection->exchange() == nullptr);
    EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
}

// ------------------------------------------------------------------ Start toggled in every way

// The button's rule runs however it is toggled: a mouse click, the space key,
// an accessibility tool's toggle action (the one a checkable button offers
// instead of press), or a change from code. Each
// way presses Start (an attempt begins) and releases it (the attempt ends).
TEST_F(MendsTest, StartRuleRunsHoweverTheButtonIsToggled) {
    auto accessibleAction = [](QAbstractButton* b, const QString& action) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(b);
        ASSERT_TRUE(iface != nullptr);
        ASSERT_TRUE(iface->actionInterface() != nullptr);
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action))
            << iface->actionInterface()->actionNames().join(QLatin1Char(',')).toStdString();
        iface->actionInterface()->doAction(action);
    };
    struct Way {
        const char* name;
        std::function<void(QAbstractButton*)> toggle;
    } ways[] = {
        {"mouse",
         [](QAbstractButton* b) {
             const QPointF at(b->width() / 2.0, b->height() / 2.0);
             QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(b, &press);
             QApplication::sendEvent(b, &release);
         }},
        {"space key",
         [](QAbstractButton* b) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QApplication::sendEvent(b, &press);
             QApplication::sendEvent(b, &release);
         }},
        {"accessibility toggle",
         [&](QAbstractButton* b) { accessibleAction(b, QAccessibleActionInterface::toggleAction()); }},
        {"from code", [](QAbstractButton* b) { b->setChecked(!b->isChecked()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        freshForm();
        QAbstractButton* start = form->ui.SpeedButtonStart;
        way.toggle(start);
        ASSERT_TRUE(start->isChecked());
        EXPECT_EQ(form->connection->state(), Conn::Waking);
        EXPECT_EQ(form->connection->outstanding().function, FnConnect);
        EXPECT_TRUE(form->TimerTick->isActive());
        tick(); // the port opens
        ASSERT_TRUE(form->connection->exchange() != nullptr);
        way.toggle(start);
        ASSERT_FALSE(start->isChecked());
        EXPECT_EQ(form->connection->state(), Conn::Idle);
        EXPECT_TRUE(form->connection->exchange() == nullptr);
    }
}

// ------------------------------------------------------------------ a unit that never ends its line

// Once the answer buffer is full, what arrives is logged one line per
// buffer-full: at most 1.2 bytes of log per byte received (a line of 200
// bytes and its head of at most 40), where each byte used to log the whole
// buffer again (about 220 bytes per byte). Every byte stays in the log, in
// the order received.
TEST_F(MendsTest, BabblingUnitIsLoggedOncePerBufferFull) {
    makeForm({QStringLiteral("LOGFILE")});
    ASSERT_TRUE(form->logFile.isOpen());
    bringToReady();
    form->ui.ButtonFeaturePack_R->setEnabled(true);
    form->ui.ButtonFeaturePack_R->click();
    expectCommand("c 254");
    auto logSize = [&] {
        form->LogFlush();
        return QFile(QString::fromStdString(form->logFile.path())).size();
    };
    auto sendAll = [&](const std::string& bytes) {
        const std::size_t before = form->connection->exchange()->ReceivedCount();
        unit->send(bytes);
        ASSERT_TRUE(waitReceived(before + bytes.size()));
    };
    sendAll(std::string(200, '#')); // fills the answer buffer
    tick();
    ASSERT_EQ(form->connection->answerLength(), 200);

    std::string babble;
    for (int i = 0; babble.size() < 4050; ++i) {
        babble += std::to_string(i) + ",";
    }
    babble.resize(4050);
    const qint64 before = logSize();
    sendAll(babble.substr(0, 4000));
    tick();
    const qint64 grown = logSize() - before;
    EXPECT_LE(static_cast<double>(grown) / 4000.0, 1.2) << grown;
    // The rest comes in a later tick and is in the log by the tick's end.
    sendAll(babble.substr(4000));
    tick();
    EXPECT_EQ(form->connection->answerLength(), 200);
    EXPECT_EQ(form->connection->state(), Conn::Busy);

    form->LogFlush();
    QFile file(QString::fromStdString(form->logFile.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string log = file.readAll().toStdString();
    std::string logged;
    int lines = 0;
    const std::string mark = " not stored):";
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        logged += log.substr(from, log.find("\r\n", from) - from);
        ++lines;
    }
    EXPECT_EQ(logged, babble);
    EXPECT_EQ(lines, 21); // 20 buffer-fulls and the rest
    EXPECT_NE(log.find("<(+200 not stored):"), std::string::npos);
    EXPECT_NE(log.find("<(+50 not stored):"), std::string::npos);

    // The answer time-out empties the buffer as before.
    for (int t = 0; t < 46 && form->connection->state() == Conn::Busy; ++t) {
        tick();
    }
    EXPECT_EQ(form->connection->answerLength(), 0);
}

// The other checkable controls with a rule: the check boxes run theirs on
// every change of state, so an accessibility tool's toggle runs it too; the
// language items are menu actions, which such a tool triggers (press), and a
// trigger runs their rule.
TEST_F(MendsTest, OtherCheckableControlsRunTheirRuleWhenToggledByAnAccessibilityTool) {
    makeForm();
    auto toggle = [](QObject* control) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(iface != nullptr && iface->actionInterface() != nullptr);
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    form->ui.CheckBoxEasy->setEnabled(true);
    const bool lumo = form->lumoView;
    toggle(form->ui.CheckBoxEasy);
    EXPECT_EQ(form->lumoView, !lumo);
    EXPECT_EQ(form->lumoView, !form->ui.CheckBoxEasy->isChecked());

    form->ui.CheckBoxLogfile->setVisible(true);
    form->ui.CheckBoxLogfile->setEnabled(true);
    const bool logging = form->logfileSwitch;
    toggle(form->ui.CheckBoxLogfile);
    EXPECT_EQ(form->logfileSwitch, !logging);
    EXPECT_EQ(form->logFile.isOpen(), form->logfileSwitch);

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form->ui.Sprache);
    ASSERT_TRUE(menu != nullptr);
    // The menu's accessible children follow its actions.
    const int index = static_cast<int>(form->ui.Sprache->actions().indexOf(form->ui.Englisch1));
    ASSERT_GE(index, 0);
    ASSERT_EQ(menu->childCount(), form->ui.Sprache->actions().size());
    QAccessibleInterface* english = menu->child(index);
    ASSERT_TRUE(english != nullptr && english->actionInterface() != nullptr);
    const QStringList actions = english->actionInterface()->actionNames();
    ASSERT_FALSE(actions.isEmpty());
    english->actionInterface()->doAction(actions.first());
    EXPECT_EQ(form->languageCode, QStringLiteral("EN"));
    EXPECT_TRUE(form->ui.Englisch1->isChecked());
}
