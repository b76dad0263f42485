#include "params/SensorsGroup.h"

#include "app/WindowDefinition.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "params/GroupToolkit.h"
#include "params/GroupWindow.h"
#include "params/NumberText.h"
#include "params/Sensors.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace params;

CSensorsGroup::CSensorsGroup(IGroupWindow& window, CConnection& connection)
    : QObject(&window.windowWidget()), m_form(window), m_connection(connection) {
    Ui::TFormMain& ui = window.controls();
    for (QPushButton* b : {ui.ButtonShocksBronda_R, ui.ButtonShocks_R})
        connect(b, &QPushButton::clicked, this, [this] { readClick(); });
    for (QPushButton* b : {ui.ButtonShocksBronda_W, ui.ButtonShocks_W})
        connect(b, &QPushButton::clicked, this, [this] { writeClick(); });
    connectRules();

    connection.registerReader(conn::FnShock, [this] { readClick(); });
    connection.registerWriter(conn::FnShock, "ButtonShocksBronda_W", "ButtonShocksBronda_W",
                              [this] { writeClick(); });
    connection.registerDecoder(conn::FnShock, [this](const conn::AnswerLine& l) { return shockAnswer(l); });
    connection.registerDecoder(conn::FnPreAlarm,
                               [this](const conn::AnswerLine& l) { return preAlarmAnswer(l); });
}

// ---------------------------------------------------------------- the chain

void CSensorsGroup::readClick() {
    // The chain is marked only for a command that was sent: a mark left over
    // would turn a later answer of the chain into a write.
    if (m_connection.submitGroupRead(conn::cmd::ShockRead, conn::FnShock)) {
        m_chain = Chain::Read;
    }
}

bool CSensorsGroup::timesHeld() {
    Ui::TFormMain& ui = m_form.controls();
    // The chain writes all three times. The view setup empties their edits
    // while the bars keep a position nobody read, typed or loaded for this
    // unit, so a time whose edit holds no number refuses the whole group.
    for (QLineEdit* edit : {ui.EditShocksSecBronda, ui.EditPreAlarm, ui.EditHorizontalSec}) {
        if (!isDecimalNumber(groupkit::deviceText(edit->text()))) {
            m_form.refuseNotANumber(edit, edit->text());
            return false;
        }
    }
    return true;
}

void CSensorsGroup::writeClick() {
    const Ui::TFormMain& ui = m_form.controls();
    if (!timesHeld())
        return;
    if (m_connection.submitGroupWrite(
            shockWriteCommand(ui.CheckBoxShocks1->isChecked(), ui.ScrollBarShocksSecBronda->value()),
            conn::FnShock)) {
        m_chain = Chain::Write;
    }
}

void CSensorsGroup::endChain() {
    m_chain = Chain::None;
    m_connection.endGroupCommands();
}

AnswerEnd CSensorsGroup::shockAnswer(const conn::AnswerLine& line) {
    Ui::TFormMain& ui = m_form.controls();
    if (line.isRefusal()) {
        // The unit has no shock sensor: the group's buttons go grey, so that
        // read-all and write-all leave it alone, and the chains go on.
        endChain();
        ui.ButtonShocksBronda_R->setEnabled(false);
        ui.ButtonShocksBronda_W->setEnabled(false);
        return AnswerEnd::Refused;
    }
    const std::optional<ShockAnswer> shock = shockFromAnswer(line);
    if (!shock) {
        endChain();
        return AnswerEnd::Stop;
    }
    m_showingUnit = true;
    ui.ScrollBarShocksSecBronda->setValue(shock->seconds);
    m_showingUnit = false;
    ui.EditShocksSecBronda->setText(QString::number(ui.ScrollBarShocksSecBronda->value()));

    if (m_connection.groupWriting() && m_chain == Chain::Write) {
        int mode;
        if (ui.CheckBoxShocks1->isChecked()) {
            mode = kSensorModeShock1;
        } else if (shock->shock1) {
            ui.CheckBoxShocks1->setChecked(true);
            mode = kSensorModeShock1;
        } else {
            mode = sensorModeWord({false, ui.CheckBoxShocks2->isChecked(), ui.CheckBoxHorizontal->isChecked(),
                                   ui.CheckBoxAccelerometer->isChecked()});
        }
        const std::string command =
            preAlarmWriteCommand(ui.ScrollBarPreAlarm->value(), ui.ScrollBarHorizontalSec->value(), mode);
        if (m_connection.submitCommand(command, conn::FnPreAlarm))
            return AnswerEnd::Pending;
        endChain();
        return AnswerEnd::Stop;
    }
    if (m_connection.groupReading() && m_chain == Chain::Read) {
        if (m_connection.submitCommand(conn::cmd::PreAlarmRead, conn::FnPreAlarm))
            return AnswerEnd::Pending;
        endChain();
        return AnswerEnd::Stop;
    }
    return AnswerEnd::Done;
}

AnswerEnd CSensorsGroup::preAlarmAnswer(const conn::AnswerLine& line) {
    endChain();
    const std::optional<PreAlarmAnswer> a = preAlarmFromAnswer(line);
    if (!a)
        return AnswerEnd::Stop;
    Ui::TFormMain& ui = m_form.controls();
    m_showingUnit = true;
    ui.ScrollBarPreAlarm->setValue(a->preAlarm);
    ui.ScrollBarHorizontalSec->setValue(a->horizontalSeconds);
    m_showingUnit = false;
    // The edits show the unit's times also when a bar did not move.
    ui.EditPreAlarm->setText(QString::number(ui.ScrollBarPreAlarm->value()));
    ui.EditHorizontalSec->setText(QString::number(ui.ScrollBarHorizontalSec->value()));

    for (QCheckBox* box :
         {ui.CheckBoxShocks1, ui.CheckBoxShocks2, ui.CheckBoxHorizontal, ui.CheckBoxAccelerometer})
        box->setChecked(false);
    if (a->modes.shock1) {
        ui.CheckBoxShocks1->setChecked(true);
    } else {
        ui.CheckBoxShocks2->setChecked(a->modes.shock2);
        ui.CheckBoxHorizontal->setChecked(a->modes.horizontal);
        ui.CheckBoxAccelerometer->setChecked(a->modes.accelerometer);
    }
    if (ui.CheckBoxShocks1->isChecked() || ui.CheckBoxShocks2->isChecked()) {
        ui.EditShocksSecBronda->setEnabled(true);
        ui.ScrollBarShocksSecBronda->setEnabled(true);
    }
    if (!ui.CheckBoxHorizontal->isChecked()) {
        ui.EditHorizontalSec->setEnabled(false);
        ui.ScrollBarHorizontalSec->setEnabled(false);
    }
    return groupkit::valueShown(ui.ButtonShocksBronda_R, ui.ButtonShocksBronda_W);
}

// ---------------------------------------------------------------- editing rules

void CSensorsGroup::connectRules() {
    Ui::TFormMain& ui = m_form.controls();
    connect(ui.CheckBoxShocks1, &QCheckBox::toggled, this, [this] { shocks1Click(); });
    connect(ui.CheckBoxShocks2, &QCheckBox::toggled, this, [this] { shocks2Click(); });
    connect(ui.CheckBoxHorizontal, &QCheckBox::toggled, this, [this] { horizontalClick(); });
    connect(ui.CheckBoxAccelerometer, &QCheckBox::toggled, this, [this] { accelerometerClick(); });
    // The three times: each edit and its bar follow each other within the
    // codec's limits; moving a bar also switches its sensor on.
    groupkit::bindEditBar(
        this, ui.EditShocksSecBronda, ui.ScrollBarShocksSecBronda,
        {.range = {kShockSecondsMin, kShockSecondsMax}, .barMoved = [this](int) { shockBarMoved(); }});
    groupkit::bindEditBar(this, ui.EditHorizontalSec, ui.ScrollBarHorizontalSec,
                          {.range = {kHorizontalSecondsMin, kHorizontalSecondsMax},
                           .barMoved = [this](int) { horizontalBarMoved(); }});
    groupkit::bindEditBar(
        this, ui.EditPreAlarm, ui.ScrollBarPreAlarm,
        {.range = {kPreAlarmMin, kPreAlarmMax}, .barMoved = [this](int) { enableButtons(); }});
    // The older shock group's bar and edit run the same rules on the BRONDA controls.
    connect(ui.ScrollShocksSec, &QScrollBar::valueChanged, this, [this] {
        Ui::TFormMain& ui = m_form.controls();
        ui.EditShocksSecBronda->setText(QString::number(ui.ScrollBarShocksSecBronda->value()));
        shockBarMoved();
    });
    connect(ui.EditShocksSec, &QLineEdit::textChanged, this, [this] {
        Ui::TFormMain& ui = m_form.controls();
        if (const auto position = groupkit::decimalPosition(ui.EditShocksSecBronda->text(),
                                                            {kShockSecondsMin, kShockSecondsMax}))
            ui.ScrollBarShocksSecBronda->setValue(*position);
    });
}

// The rules that switch other boxes off act on the technician's clicks and
// on loaded files. While an answer of the unit is shown they stay still: the
// unit's own combination (hospital mode with a sensor, say) is shown as it
// is, and no other group is changed or marked for writing by a read.
bool CSensorsGroup::excludesOthers() const {
    return !m_form.isShowingAnswer();
}

void CSensorsGroup::enableButtons() {
    if (m_form.isShowingAnswer())
        return;
    m_form.controls().ButtonShocksBronda_R->setEnabled(true);
    m_form.controls().ButtonShocksBronda_W->setEnabled(true);
}

namespace {

// A shock box switched on: the time controls become usable (with the
// minimum time when none is shown yet).
void useShockTime(Ui::TFormMain& ui) {
    if (ui.EditShocksSecBronda->isEnabled())
        return;
    if (ui.EditShocksSecBronda->text().isEmpty()) {
        ui.ScrollBarShocksSecBronda->setValue(ui.ScrollBarShocksSecBronda->minimum());
        ui.EditShocksSecBronda->setText(QString::number(ui.ScrollBarShocksSecBronda->minimum()));
    }
    ui.EditShocksSecBronda->setEnabled(true);
    ui.ScrollBarShocksSecBronda->setEnabled(true);
}

void dropShockTime(Ui::TFormMain& ui) {
    ui.EditShocksSecBronda->setEnabled(false);
    ui.ScrollBarShocksSecBronda->setEnabled(false);
}

} // namespace

// The two shock modes exclude each other. A box switched on switches the
// other off; a box switched off leaves the other alone (else switching one on
// would, through the other's rule, switch itself off again).
void CSensorsGroup::shocks1Click() {
    Ui::TFormMain& ui = m_form.controls();
    if (ui.CheckBoxShocks1->isChecked()) {
        useShockTime(ui);
        if (excludesOthers()) {
            ui.CheckBoxShocks2->setChecked(false);
            ui.CheckBoxHorizontal->setChecked(false);
            ui.CheckBoxAccelerometer->setChecked(false);
            ui.CheckBoxHospitalTarvoSoS->setChecked(false);
        }
    } else if (!ui.CheckBoxShocks2->isChecked()) {
        dropShockTime(ui);
    }
    enableButtons();
}

void CSensorsGroup::shocks2Click() {
    Ui::TFormMain& ui = m_form.controls();
    if (ui.CheckBoxShocks2->isChecked()) {
        useShockTime(ui);
        if (excludesOthers()) {
            ui.CheckBoxShocks1->setChecked(false);
            ui.CheckBoxHospitalTarvoSoS->setChecked(false);
        }
    } else if (!ui.CheckBoxShocks1->isChecked()) {
        dropShockTime(ui);
    }
    enableButtons();
}

// Switching the horizontal alarm or the accelerometer on ends hospital mode
// and shock mode 1 (which the unit runs alone). Switching it off leaves both
// alone: otherwise checking either of them, whose rules switch this box off,
// would switch itself off again.
void CSensorsGroup::horizontalClick() {
    Ui::TFormMain& ui = m_form.controls();
    const bool on = ui.CheckBoxHorizontal->isChecked();
    if (on) {
        if (excludesOthers()) {
            ui.CheckBoxHospitalTarvoSoS->setChecked(false);
            ui.CheckBoxShocks1->setChecked(false);
        }
        if (ui.EditHorizontalSec->text().isEmpty()) {
            ui.ScrollBarHorizontalSec->setValue(kHorizontalSecondsMin);
            ui.EditHorizontalSec->setText(QString::number(kHorizontalSecondsMin));
        }
    }
    ui.EditHorizontalSec->setEnabled(on);
    ui.ScrollBarHorizontalSec->setEnabled(on);
    enableButtons();
}

void CSensorsGroup::accelerometerClick() {
    Ui::TFormMain& ui = m_form.controls();
    if (ui.CheckBoxAccelerometer->isChecked() && excludesOthers()) {
        ui.CheckBoxHospitalTarvoSoS->setChecked(false);
        ui.CheckBoxShocks1->setChecked(false);
    }
    enableButtons();
}

// A bar moved by the technician (not while the unit's times are shown)
// switches its sensor on.
void CSensorsGroup::shockBarMoved() {
    Ui::TFormMain& ui = m_form.controls();
    if (!m_showingUnit && !ui.CheckBoxShocks1->isChecked() && !ui.CheckBoxShocks2->isChecked()) {
        ui.CheckBoxShocks2->setChecked(true);
        ui.CheckBoxHospital->setChecked(false);
    }
    enableButtons();
}

void CSensorsGroup::horizontalBarMoved() {
    Ui::TFormMain& ui = m_form.controls();
    if (!m_showingUnit && !ui.CheckBoxHorizontal->isChecked())
        ui.CheckBoxHorizontal->setChecked(true);
    enableButtons();
}
