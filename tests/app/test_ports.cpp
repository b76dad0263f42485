// The port list in ComboBoxComPort and the choice of the expected adapter.
#include "AppFixture.h"

#include <QTimer>

// A port counts as found only if it is the adapter the baud mode expects; the expected texts show
// each entry as the device name with its driver and number in parentheses.
TEST_F(AppTest, PortChoiceTakesTheLastAdapterOfTheBaudMode) {
    // Five entries, but tty1 has no driver, so the list built from this tree holds four ports.
    FakeSysfs sysfs(TtyList{{"ttyS0", "serial8250"},
                            {"ttyUSB0", "cp210x"},
                            {"ttyUSB1", "cp210x"},
                            {"ttyACM0", "cdc_acm"},
                            {"tty1", ""}});
    const struct {
        bool highBaud;
        const char* chosen; // "" = none
    } cases[] = {{true, "ttyUSB1(cp210x1)"}, {false, "ttyACM0(cdc_acm0)"}};
    for (const auto& c : cases) {
        // A fresh form for each case, so portChosen, the timer and the status of the first case
        // never carry into the second.
        auto form = makeForm({QStringLiteral("EN"), QStringLiteral("LOGFILE")});
        // The scan reads this fake tree only if the root is set before PortListAndChoice runs.
        form->sysfsRoot = sysfs.root();
        form->highBaud = c.highBaud;
        form->PortListAndChoice();
        // Four ports and no extra "no adapter" entry, because an adapter was found.
        EXPECT_EQ(form->ui.ComboBoxComPort->count(), 4);
        EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String(c.chosen));
        EXPECT_TRUE(form->portChosen);
        EXPECT_TRUE(form->ui.SpeedButtonStart->isEnabled());
        EXPECT_TRUE(form->ui.ButtonProgrammerRes->isEnabled());
        EXPECT_EQ(form->ui.ComboBoxComPort->toolTip(), QLatin1String("Adapter found"));
        EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("Adapter found"));
        EXPECT_EQ(form->statusColour(), StatusColour::White);
        // With an adapter chosen there is nothing left to poll for, so the timer is stopped.
        EXPECT_FALSE(form->TimerTick->isActive());
        EXPECT_TRUE(form->ui.RichEditDebug->toPlainText().endsWith(QLatin1String("Adapter found\n")));
    }
}

// ttyS0 alone is not an adapter of either kind, so nothing is chosen.
TEST_F(AppTest, NoAdapterAddsTheNoteEntryAndPollsUntilOneIsPlugged) {
    FakeSysfs none(TtyList{{"ttyS0", "serial8250"}});
    auto form = makeForm({QStringLiteral("EN")});
    form->sysfsRoot = none.root();
    form->PortListAndChoice();
    EXPECT_FALSE(form->portChosen);
    // Two entries: ttyS0 plus the note entry; asserted because itemText(1) is read next.
    ASSERT_EQ(form->ui.ComboBoxComPort->count(), 2);
    EXPECT_EQ(form->ui.ComboBoxComPort->itemText(1), QLatin1String("no adapter"));
    EXPECT_EQ(form->ui.ComboBoxComPort->toolTip(), QLatin1String("No adapter found"));
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("No adapter found"));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_EQ(form->ui.ComboBoxComPort->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_TRUE(form->TimerTick->isActive());
    EXPECT_FALSE(form->ui.SpeedButtonStart->isEnabled());

    // Ticks refill the list without the extra entry until the adapter appears.
    EXPECT_FALSE(form->PortListTick());
    // A tick rebuilds the list from the tree, now with only ttyS0 and without the note entry.
    EXPECT_EQ(form->ui.ComboBoxComPort->count(), 1);
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("No adapter found"));
    FakeSysfs plugged(TtyList{{"ttyS0", "serial8250"}, {"ttyUSB0", "cp210x"}});
    form->sysfsRoot = plugged.root();
    // PortListTick returns true only on the tick that chooses an adapter.
    EXPECT_TRUE(form->PortListTick());
    EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String("ttyUSB0(cp210x0)"));
    EXPECT_TRUE(form->portChosen);
    EXPECT_FALSE(form->TimerTick->isActive());
    EXPECT_EQ(form->statusColour(), StatusColour::White);
    // Once chosen, ticks leave the list alone.
    form->sysfsRoot = none.root();
    // Already chosen: the tick returns false and keeps ttyUSB0 even though the tree now has no
    // adapter.
    EXPECT_FALSE(form->PortListTick());
    EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String("ttyUSB0(cp210x0)"));
}

// The --port path is added beside ttyUSB0 (two entries) and wins over the adapter in both baud
// modes.
TEST_F(AppTest, CommandLinePortIsAddedAndChosenInEitherBaudMode) {
    FakeSysfs sysfs(TtyList{{"ttyUSB0", "cp210x"}});
    for (bool high : {true, false}) {
        auto form = makeForm({QStringLiteral("--port"), QStringLiteral("/dev/pts/4")});
        form->sysfsRoot = sysfs.root();
        form->highBaud = high;
        form->PortListAndChoice();
        EXPECT_EQ(form->ui.ComboBoxComPort->count(), 2);
        EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String("/dev/pts/4"));
        EXPECT_TRUE(form->portChosen);
        EXPECT_TRUE(form->ui.SpeedButtonStart->isEnabled());
    }
}

// A ch341 port is not the expected adapter, so showing the window leaves nothing chosen until the
// technician picks it.
TEST_F(AppTest, APortTheTechnicianPicksSurvivesTheTicks) {
    FakeSysfs sysfs(TtyList{{"ttyUSB0", "ch341"}});
    auto form = makeForm();
    form->sysfsRoot = sysfs.root();
    form->show();
    ASSERT_FALSE(form->portChosen);
    form->ui.ComboBoxComPort->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, the signal of a user's choice, so it is emitted
    // here by hand.
    emit form->ui.ComboBoxComPort->activated(0);
    EXPECT_TRUE(form->ui.SpeedButtonStart->isEnabled());
    form->TimerTickTimer();
    EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String("ttyUSB0(ch3410)"));
    // The refresh button starts over.
    form->ui.ButtonCOMRefresh->click();
    // Refresh scans again: the ch341 port plus the note entry, as no expected adapter is found.
    EXPECT_EQ(form->ui.ComboBoxComPort->count(), 2);
}

TEST_F(AppTest, ShowingTheWindowFillsThePortList) {
    FakeSysfs sysfs(TtyList{{"ttyUSB0", "cp210x"}});
    auto form = makeForm();
    form->sysfsRoot = sysfs.root();
    form->show();
    EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String("ttyUSB0(cp210x0)"));
    // No language switch, so the status text comes in the default German.
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("Adapter gefunden"));
}
