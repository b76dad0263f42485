// What the window shows of units that misbehave quietly (the serial number's
// field, the package list, Start and the view switch), the test loop's button,
// and the Start button and the other checkable controls toggled in every way.
// What the controller does on the line is tested without a window
// (test_controller_mends.cpp).
#include "ConnFixture.h"

#include "connection/FunctionIds.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

using namespace conn;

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
        ASSERT_TRUE(answer("r 0"));
        ASSERT_TRUE(answer("r 0"));
        if (!burst) {
            tick();
        }
        ASSERT_TRUE(answer("r 0 0012300001"));
        tick();
        EXPECT_EQ(serialField()->text(), QStringLiteral("002910000001"));
        expectCommand("c 254");
        ASSERT_TRUE(answer("r 0 F0FF"));
        tick();
        EXPECT_EQ(form->ui.ComboBoxFeaturePack->currentText(), QStringLiteral("BASIC"));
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
    EXPECT_EQ(serialField()->text(), QStringLiteral("002910000001"));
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
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    EXPECT_EQ(serialField()->text(), QStringLiteral("002910000001"));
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
    EXPECT_EQ(form->ui.EditStatusBar->text(),
              QStringLiteral("Unit not identified: its answer is not a serial number"));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    // Not identified: nothing shows the unit before.
    EXPECT_EQ(serialField()->text(), QString());
    EXPECT_EQ(serialField()->palette().color(QPalette::Base), form->colourOf(StatusColour::Red));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("kept"));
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
        EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
        EXPECT_EQ(form->ui.SpeedButtonStart->text(), form->startCaption);
        EXPECT_TRUE(form->ui.CheckBoxEasy->isEnabled());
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
        const QString serialBefore = serialField()->text();
        ASSERT_TRUE(answer("r 0 0012300009")); // the answer to the command that was out
        tick();
        EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
        EXPECT_EQ(serialField()->text(), serialBefore);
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
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 9");
    EXPECT_EQ(form->connection->state(), Conn::Connecting);
    EXPECT_TRUE(form->ui.SpeedButtonStart->isChecked());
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
