/*
 * Connects the main form's option, older-option and range-alarm controls to an options group: the
 * read and write buttons call the group, and each box or edit has a rule that enables the group's
 * buttons and keeps its interlocks. A fixed table pairs nine option check boxes with the flags of
 * OptionBoxes, so the boxes can be read into a flag set, set from one, or turned into and out of
 * the options word text. A range value that is not a number, or that the group refuses on write,
 * leaves its edit marked red with a tool tip and a "tarvoInvalid" property until a valid or empty
 * value clears it.
 */
#include "app/OptionsView.h"

#include "app/WindowDefinition.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"
#include "params/OptionsGroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

using params::OptionBoxes;

namespace {

// The BRONDA option boxes in the order the decoder sets them.
struct BoxOfFlag {
    // Member pointers applied with .* to the window's form and to an OptionBoxes, so one loop
    // serves reading, setting and listing the boxes.
    QCheckBox* Ui::TFormMain::*box;
    bool OptionBoxes::*flag;
};
// showBoxes sets the boxes in this order, so each box's toggled rules run before the next box is
// set.
constexpr BoxOfFlag kBoxOrder[] = {
    {&Ui::TFormMain::CheckBoxDECTinChargeBronda, &OptionBoxes::dectInCharge},
    {&Ui::TFormMain::CheckBoxHospitalTarvoSoS, &OptionBoxes::hospital},
    {&Ui::TFormMain::CheckBoxBatLowTarvoSoS, &OptionBoxes::batLow},
    {&Ui::TFormMain::CheckBoxIndToneOffBronda, &OptionBoxes::indToneOff},
    {&Ui::TFormMain::CheckBoxPersonalAlarmQL, &OptionBoxes::personalAlarm},
    {&Ui::TFormMain::CheckBoxQuickAlarm, &OptionBoxes::quickAlarm},
    {&Ui::TFormMain::CheckBoxIcCMicOffBronda, &OptionBoxes::icCMicOff},
    {&Ui::TFormMain::CheckBoxSilentAlarmTarvoSoS, &OptionBoxes::silentAlarm},
    {&Ui::TFormMain::CheckBoxMicDelay, &OptionBoxes::micDelay},
};

} // namespace

// Parented to the group, so it is destroyed with it; both read buttons call optionsRead and both
// write buttons call optionsWrite.
COptionsView::COptionsView(IGroupWindow& window, COptionsGroup& group) : QObject(&group), m_form(window) {
    setObjectName(QStringLiteral("COptionsView"));
    Ui::TFormMain& ui = window.controls();
    connect(ui.ButtonOptionsBronda_R, &QPushButton::clicked, &group, [&group] { group.optionsRead(); });
    connect(ui.ButtonOptionsBronda_W, &QPushButton::clicked, &group, [&group] { group.optionsWrite(); });
    connect(ui.ButtonOptions_R, &QPushButton::clicked, &group, [&group] { group.optionsRead(); });
    connect(ui.ButtonOptions_W, &QPushButton::clicked, &group, [&group] { group.optionsWrite(); });
    connect(ui.ButtonRangeAl_R, &QPushButton::clicked, &group, [&group] { group.rangeRead(); });
    connect(ui.ButtonRangeAl_W, &QPushButton::clicked, &group, [&group] { group.rangeWrite(); });
    // A range value the group refuses marks the edit it names: the RSSI edit when rssi is true,
    // else the range edit.
    connect(&group, &COptionsGroup::rangeFieldRefused, this, [this](bool rssi, const QString& why) {
        markField(rssi ? m_form.controls().EditRangeRssi : m_form.controls().EditRangeAl, why);
    });
    connectOptionRules();
    connectRangeRules();
}

// ---------------------------------------------------------------- option boxes

QList<QAbstractButton*> COptionsView::optionBoxes(IGroupWindow& window) {
    QList<QAbstractButton*> boxes;
    // Listed in kBoxOrder order; the model binding connects to each box's toggled signal.
    for (const BoxOfFlag& b : kBoxOrder)
        boxes << window.controls().*b.box;
    return boxes;
}

OptionBoxes COptionsView::boxesOfWindow(const IGroupWindow& window) {
    OptionBoxes boxes;
    for (const BoxOfFlag& b : kBoxOrder)
        boxes.*b.flag = (window.controls().*b.box)->isChecked();
    return boxes;
}

void COptionsView::showBoxes(IGroupWindow& window, const OptionBoxes& boxes) {
    for (const BoxOfFlag& b : kBoxOrder)
        (window.controls().*b.box)->setChecked(boxes.*b.flag);
}

QString COptionsView::optionsWordTextOfWindow(const IGroupWindow& window) {
    // Box states become a flag set, then the options word, then its text, which is converted from
    // device text to a QString.
    return groupkit::fromDeviceText(
        params::optionsWordText(params::optionsWordFromBoxes(boxesOfWindow(window))));
}

bool COptionsView::applyOptionsWordText(IGroupWindow& window, const QString& text) {
    // Text the word parser refuses leaves every box as it is and returns false.
    const std::optional<uint16_t> word = params::optionsWordFromText(groupkit::deviceText(text));
    if (!word)
        return false;
    showBoxes(window, params::boxesFromOptionsWord(*word));
    return true;
}

// Run by the option rules: after a change the read button is enabled and the write button goes
// through markWrite.
void COptionsView::enableOptionButtons() {
    m_form.controls().ButtonOptionsBronda_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonOptionsBronda_W, true);
}

void COptionsView::enableOldOptionButtons() {
    m_form.controls().ButtonOptions_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonOptions_W, true);
}

void COptionsView::connectOptionRules() {
    Ui::TFormMain& ui = m_form.controls();
    // These boxes have no interlock, only the button enabling.
    for (QCheckBox* box :
         {ui.CheckBoxDECTinChargeBronda, ui.CheckBoxBatLowTarvoSoS, ui.CheckBoxIndToneOffBronda,
          ui.CheckBoxIcCMicOffBronda, ui.CheckBoxSilentAlarmTarvoSoS, ui.CheckBoxMicOffBronda})
        connect(box, &QCheckBox::toggled, this, [this] { enableOptionButtons(); });

    // Hospital mode switches every motion sensor and the personal alarm off.
    connect(ui.CheckBoxHospitalTarvoSoS, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        enableOptionButtons();
        if (checked) {
            // While the form shows a unit's answer, the sensors and the personal alarm keep what
            // the answer set; the personal alarm box is still disabled.
            if (!m_form.isShowingAnswer()) {
                for (QCheckBox* sensor :
                     {ui.CheckBoxShocks1, ui.CheckBoxShocks2, ui.CheckBoxHorizontal, ui.CheckBoxAccelerometer})
                    sensor->setChecked(false);
                ui.CheckBoxPersonalAlarmQL->setChecked(false);
            }
            ui.CheckBoxPersonalAlarmQL->setEnabled(false);
        } else if (!ui.CheckBoxPersonalAlarmQL->isEnabled()) {
            ui.CheckBoxPersonalAlarmQL->setEnabled(true);
        }
    });
    // Personal alarm and quick alarm exclude each other; the personal alarm
    // also excludes the confirmation.
    connect(ui.CheckBoxPersonalAlarmQL, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        enableOptionButtons();
        // Checking the personal alarm unchecks quick alarm, whose rule then finds personal alarm
        // already checked state changed no further.
        if (checked && !m_form.isShowingAnswer()) {
            ui.CheckBoxQuickAlarm->setChecked(false);
            ui.CheckBoxConfirmation->setChecked(false);
        }
    });
    connect(ui.CheckBoxQuickAlarm, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        // Quick alarm and mic delay enable the buttons only while EditPhrase is enabled; the
        // interlock with the personal alarm runs regardless.
        if (ui.EditPhrase->isEnabled())
            enableOptionButtons();
        if (checked && !m_form.isShowingAnswer())
            ui.CheckBoxPersonalAlarmQL->setChecked(false);
    });
    connect(ui.CheckBoxMicDelay, &QCheckBox::toggled, this, [this, &ui] {
        if (ui.EditPhrase->isEnabled())
            enableOptionButtons();
    });

    // The older options group: its own rules, nothing of it is sent.
    connect(ui.CheckBoxBeacon, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        // With the two rules below, at least one of SMS on event and call on event stays checked:
        // unchecking one checks the other.
        if (checked)
            ui.CheckBoxSMSonEvent->setChecked(true);
        enableOldOptionButtons();
    });
    connect(ui.CheckBoxSMSonEvent, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        if (!checked)
            ui.CheckBoxCallOnEvent->setChecked(true);
        enableOldOptionButtons();
    });
    connect(ui.CheckBoxCallOnEvent, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        if (!checked)
            ui.CheckBoxSMSonEvent->setChecked(true);
        enableOldOptionButtons();
    });
    connect(ui.CheckBoxSpecLocAl, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        // Checking beacon already checks SMS on event through its own rule, so the second
        // setChecked finds no change and emits no toggled.
        if (checked) {
            ui.CheckBoxBeacon->setChecked(true);
            ui.CheckBoxSMSonEvent->setChecked(true);
        }
        enableOldOptionButtons();
    });
    // The PC number is only used for location requests.
    connect(ui.CheckBoxSpecLocReq, &QCheckBox::toggled, this, [this, &ui](bool checked) {
        ui.GroupBoxPCNummer->setEnabled(checked);
        enableOldOptionButtons();
    });
    for (QCheckBox* box : {ui.CheckBoxTrembler, ui.CheckBoxSpeechPhrase, ui.CheckBoxVoiceOff})
        connect(box, &QCheckBox::toggled, this, [this] { enableOldOptionButtons(); });
}

// ---------------------------------------------------------------- range alarm

void COptionsView::connectRangeRules() {
    Ui::TFormMain& ui = m_form.controls();
    connect(ui.CheckBoxRangeOff, &QCheckBox::toggled, this, [this] { rangeOffClick(); });
    connect(ui.EditRangeAl, &QLineEdit::textChanged, this, [this] { rangeValueChange(); });
    connect(ui.EditRangeRssi, &QLineEdit::textChanged, this, [this] { rangeRssiChange(); });
}

// Range off disables both edits; in either state the group becomes readable and its write button
// is marked.
void COptionsView::rangeOffClick() {
    Ui::TFormMain& ui = m_form.controls();
    const bool off = ui.CheckBoxRangeOff->isChecked();
    ui.EditRangeAl->setEnabled(!off);
    ui.EditRangeRssi->setEnabled(!off);
    ui.ButtonRangeAl_R->setEnabled(true);
    m_form.markWrite(ui.ButtonRangeAl_W, true);
}

void COptionsView::rangeValueChange() {
    Ui::TFormMain& ui = m_form.controls();
    // A typed value unchecks range off first, and that toggle runs rangeOffClick, which enables
    // both edits again.
    if (ui.CheckBoxRangeOff->isChecked())
        ui.CheckBoxRangeOff->setChecked(false);
    const QString text = ui.EditRangeAl->text();
    if (!text.isEmpty()) {
        const std::optional<int> value = params::decimalFromText(groupkit::deviceText(text));
        // An invalid value returns before any clamping, but the write button and read button are
        // still updated.
        if (!value) {
            // Not a number: marked here and refused when written (the write
            // button says the group was edited, so write-all reports it). No
            // message box: the same rule runs while a configuration file loads.
            m_form.updateWriteButton(ui.EditRangeAl, 1, ui.ButtonRangeAl_W);
            ui.ButtonRangeAl_R->setEnabled(true);
            markField(ui.EditRangeAl, m_form
                                          .programText("txtRangeAlInvalid", "Range alarm value \"%1\" is not "
                                                                            "a number from 0 to 255")
                                          .arg(text));
            return;
        }
        unmarkField(ui.EditRangeAl);
        // Zero means off and checks the range-off box; a value such as 300 is rewritten to "255",
        // which runs this method again with a valid value.
        if (*value == 0)
            ui.CheckBoxRangeOff->setChecked(true);
        else if (*value >= 256)
            ui.EditRangeAl->setText(QStringLiteral("255"));
    } else {
        unmarkField(ui.EditRangeAl);
    }
    m_form.updateWriteButton(ui.EditRangeAl, 1, ui.ButtonRangeAl_W);
    ui.ButtonRangeAl_R->setEnabled(true);
}

void COptionsView::rangeRssiChange() {
    Ui::TFormMain& ui = m_form.controls();
    const QString text = ui.EditRangeRssi->text();
    if (!text.isEmpty()) {
        const std::optional<int> value = params::decimalFromText(groupkit::deviceText(text));
        // The same refusal as for the range value, with the RSSI text and its own tool tip.
        if (!value) {
            m_form.updateWriteButton(ui.EditRangeRssi, 1, ui.ButtonRangeAl_W);
            ui.ButtonRangeAl_R->setEnabled(true);
            markField(ui.EditRangeRssi,
                      m_form
                          .programText("txtRangeRssiInvalid", "RSSI threshold \"%1\" is not "
                                                              "a number from 0 to 63")
                          .arg(text));
            return;
        }
        unmarkField(ui.EditRangeRssi);
        // A value such as 70 is rewritten to "63", which runs this method again; there is no off
        // box for the threshold.
        if (*value >= 64)
            ui.EditRangeRssi->setText(QStringLiteral("63"));
    } else {
        unmarkField(ui.EditRangeRssi);
    }
    m_form.updateWriteButton(ui.EditRangeRssi, 1, ui.ButtonRangeAl_W);
    ui.ButtonRangeAl_R->setEnabled(true);
}

// Red base colour, the reason as tool tip and the "tarvoInvalid" flag that unmarkField checks
// before undoing anything.
void COptionsView::markField(QLineEdit* edit, const QString& why) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, m_form.colourOf(StatusColour::Red));
    edit->setPalette(p);
    edit->setToolTip(why);
    edit->setProperty("tarvoInvalid", true);
}

void COptionsView::unmarkField(QLineEdit* edit) {
    // Only a field marked here is reset, so an edit never marked keeps its palette and its tool
    // tip.
    if (!edit->property("tarvoInvalid").toBool())
        return;
    edit->setPalette(QApplication::palette(edit));
    edit->setToolTip(QString());
    edit->setProperty("tarvoInvalid", false);
}
