#include "app/SensorsView.h"

#include "app/EditBar.h"
#include "app/WindowDefinition.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"
#include "params/Sensors.h"
#include "params/SensorsGroup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace params;

CSensorsView::CSensorsView(IGroupWindow& window, CSensorsGroup& group)
    : QObject(&group), m_form(window), m_group(group) {
    setObjectName(QStringLiteral("CSensorsView"));
    Ui::TFormMain& ui = window.controls();
    for (QPushButton* b : {ui.ButtonShocksBronda_R, ui.ButtonShocks_R})
        connect(b, &QPushButton::clicked, &group, [&group] { group.read(); });
    for (QPushButton* b : {ui.ButtonShocksBronda_W, ui.ButtonShocks_W})
        connect(b, &QPushButton::clicked, &group, [&group] { group.write(); });
    connectRules();

    connect(&group, &CSensorsGroup::shockSensorMissing, this, [this] {
        m_form.controls().ButtonShocksBronda_R->setEnabled(false);
        m_form.markWrite(m_form.controls().ButtonShocksBronda_W, false);
    });
    // The unit's modes decide which times can be changed.
    connect(&group, &CSensorsGroup::modesRead, this, [this](bool shockTimeUsed, bool horizontalTimeUsed) {
        Ui::TFormMain& ui = m_form.controls();
        if (shockTimeUsed) {
            ui.EditShocksSecBronda->setEnabled(true);
            ui.ScrollBarShocksSecBronda->setEnabled(true);
        }
        if (!horizontalTimeUsed) {
            ui.EditHorizontalSec->setEnabled(false);
            ui.ScrollBarHorizontalSec->setEnabled(false);
        }
    });
}

// ---------------------------------------------------------------- editing rules

void CSensorsView::connectRules() {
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
bool CSensorsView::excludesOthers() const {
    return !m_form.isShowingAnswer();
}

void CSensorsView::enableButtons() {
    if (m_form.isShowingAnswer())
        return;
    m_form.controls().ButtonShocksBronda_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonShocksBronda_W, true);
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
void CSensorsView::shocks1Click() {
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

void CSensorsView::shocks2Click() {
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
void CSensorsView::horizontalClick() {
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

void CSensorsView::accelerometerClick() {
    Ui::TFormMain& ui = m_form.controls();
    if (ui.CheckBoxAccelerometer->isChecked() && excludesOthers()) {
        ui.CheckBoxHospitalTarvoSoS->setChecked(false);
        ui.CheckBoxShocks1->setChecked(false);
    }
    enableButtons();
}

// A bar moved by the technician (not while the unit's times are shown)
// switches its sensor on.
void CSensorsView::shockBarMoved() {
    Ui::TFormMain& ui = m_form.controls();
    if (!m_group.showingUnitTimes() && !ui.CheckBoxShocks1->isChecked() && !ui.CheckBoxShocks2->isChecked()) {
        ui.CheckBoxShocks2->setChecked(true);
        ui.CheckBoxHospital->setChecked(false);
    }
    enableButtons();
}

void CSensorsView::horizontalBarMoved() {
    Ui::TFormMain& ui = m_form.controls();
    if (!m_group.showingUnitTimes() && !ui.CheckBoxHorizontal->isChecked())
        ui.CheckBoxHorizontal->setChecked(true);
    enableButtons();
}
