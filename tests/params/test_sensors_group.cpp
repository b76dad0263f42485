// The sensor group's write chain on the offscreen window against a scripted
// unit: what its second command writes when the times change while the unit
// answers the first.
#include "ConnFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

class SensorsGroupTest : public ConnTest {
protected:
    void SetUp() override {
        ConnTest::SetUp();
        makeForm({QStringLiteral("ADVANCED")});
    }
    void roundTrip(const std::string& command, const std::string& reply) {
        expectCommand(command);
        ASSERT_TRUE(answer(reply));
        tick();
    }
};

} // namespace

// The second command is made when the unit answers the first: it writes
// each time where its scale stands then. A time emptied in between keeps
// the position it had; a time changed in between is written as changed.
TEST_F(SensorsGroupTest, SecondCommandWritesTheTimesWhereTheyStandWhenTheUnitAnswers) {
    bringToReady();
    auto& ui = form->ui;
    ui.CheckBoxShocks1->setChecked(true);
    ui.EditShocksSecBronda->setText(QStringLiteral("180"));
    ui.EditPreAlarm->setText(QStringLiteral("30"));
    ui.EditHorizontalSec->setText(QStringLiteral("20"));
    ui.ButtonShocksBronda_W->click();
    expectCommand("c 66 27 1 5a");

    ui.EditPreAlarm->clear();
    ui.EditHorizontalSec->setText(QStringLiteral("60"));
    ASSERT_TRUE(answer("r 0 0001 005a"));
    tick();
    roundTrip("c 66 29 1eb4 8", "r 0 1eb4 0008");
    EXPECT_FALSE(form->connection->groupWriting());

    // A time typed beyond its scale is written at the scale's end (here the
    // scale stands there already, so the text stays as typed).
    ui.EditPreAlarm->setText(QStringLiteral("254"));
    ui.EditPreAlarm->setText(QStringLiteral("300"));
    ASSERT_EQ(ui.EditPreAlarm->text(), QStringLiteral("300"));
    form->markWrite(ui.ButtonShocksBronda_W, true);
    ui.ButtonShocksBronda_W->click();
    roundTrip("c 66 27 1 5a", "r 0 0001 005a");
    roundTrip("c 66 29 feb4 8", "r 0 feb4 0008");
}
