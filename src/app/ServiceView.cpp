#include "app/ServiceView.h"

#include "app/LanguageWidgets.h"
#include "app/WindowDefinition.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"
#include "params/Service.h"
#include "params/ServiceGroup.h"

using namespace params::service;

namespace {

// The colour of a battery band on the battery edit (green is the dark
// green of the level display, not the status bar's lime).
void paintBattery(IGroupWindow& form, QWidget* edit, BatteryBand band) {
    switch (band) {
    case BatteryBand::Good: {
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, QColor(0, 128, 0));
        pal.setColor(QPalette::Text, QColor(0, 0, 0));
        edit->setPalette(pal);
        break;
    }
    case BatteryBand::Fair:
        form.setBackground(edit, StatusColour::Yellow);
        break;
    case BatteryBand::Low:
        form.setBackground(edit, StatusColour::Red);
        break;
    }
}

void showHint(QWidget* w, const QString& hint) {
    w->setToolTip(hint);
    w->setProperty(kHintShownProperty, true);
}

} // namespace

CServiceView::CServiceView(IGroupWindow& window, CServiceGroup& group) : QObject(&group), m_form(window) {
    setObjectName(QStringLiteral("CServiceView"));
    auto& ui = window.controls();
    connect(ui.ButtonBattery_R, &QAbstractButton::clicked, &group, [&group] { group.batteryRead(); });
    connect(ui.ButtonBatteryLumo_R, &QAbstractButton::clicked, &group, [&group] { group.batteryRead(); });
    connect(ui.ButtonTemperature_R, &QAbstractButton::clicked, &group, [&group] { group.temperatureRead(); });
    connect(ui.ButtonPhrase_R, &QAbstractButton::clicked, &group, [&group] { group.phraseRead(); });
    connect(ui.ButtonPhrase_W, &QAbstractButton::clicked, &group, [&group] { group.phraseWrite(); });
    connect(ui.EditPhrase, &QLineEdit::textChanged, this, [this] { phraseEditChange(); });
    connect(ui.ButtonTagRes, &QAbstractButton::clicked, &group, [&group] { group.restart(); });
    connect(ui.ButtonTagResLumo, &QAbstractButton::clicked, &group, [&group] { group.restart(); });
    connect(ui.ButtonTestLoop, &QAbstractButton::clicked, &group, [&group] { group.testLoop(); });

    // The F4 family has no DECT-in-charge option and no hospital mode. The
    // family is read from the full view's firmware field, as it always was
    // (in the Lumo view the answer goes to the Lumo view's field).
    connect(&group, &CServiceGroup::firmwareAccepted, this, [this] {
        auto& ui = m_form.controls();
        if (isF4Firmware(groupkit::deviceText(ui.EditFirmware->text()))) {
            ui.CheckBoxDECTinChargeBronda->setVisible(false);
            ui.CheckBoxDECTinChargeBronda->setEnabled(false);
            ui.CheckBoxHospitalTarvoSoS->setEnabled(false);
        }
    });
    connect(&group, &CServiceGroup::batteryShown, this,
            [this](BatteryBand band, const QString& level, const QString& reading) {
                auto& ui = m_form.controls();
                if (m_form.isLumoView()) {
                    ui.LabelBatteryLumo->setText(ui.LabelBattery->text() + QLatin1Char(' ') + level);
                    paintBattery(m_form, ui.EditBatteryLumo, band);
                    ui.EditBatteryLumo->setText(reading);
                } else {
                    ui.LabelBatteryLevel->setText(level);
                    paintBattery(m_form, ui.EditBattery, band);
                    ui.EditBattery->setText(reading);
                }
            });
    connect(&group, &CServiceGroup::temperatureShown, this,
            [this](const QString& text) { m_form.controls().EditTemperature->setText(text); });
    connect(&group, &CServiceGroup::phraseLanguageShown, this,
            [this](const QString& language) { m_form.controls().EditPhraseLumo->setText(language); });
    connect(&group, &CServiceGroup::phrasesAvailable, this, [this] { restorePhraseControls(); });
    connect(&group, &CServiceGroup::phrasesMissing, this, [this](const QString& hint) { phrasesMissing(hint); });
    connect(&group, &CServiceGroup::phraseNothingToWrite, this,
            [this] { m_form.markWrite(m_form.controls().ButtonPhrase_W, false); });
    connect(&group, &CServiceGroup::phraseRefused, this, [this] { markPhraseField(true); });
    connect(&group, &CServiceGroup::testLoopRunning, this, [this] {
        m_form.controls().ButtonTestLoop->setText(m_form.programText("txtTestLoopActive", "Aktiv"));
    });
}

// ------------------------------------------------------------------ the phrase

void CServiceView::markPhraseField(bool wrong) {
    QLineEdit* edit = m_form.controls().EditPhrase;
    if (wrong) {
        m_form.setBackground(edit, StatusColour::Red);
        m_phraseMarked = true;
    } else if (m_phraseMarked) {
        edit->setPalette(QPalette());
        m_phraseMarked = false;
    }
}

void CServiceView::phraseEditChange() {
    auto& f = m_form;
    auto& ui = f.controls();
    const QString text = ui.EditPhrase->text();
    switch (checkPhraseEdit(groupkit::deviceText(text))) {
    case PhraseEdit::Clamp:
        ui.EditPhrase->setText(QStringLiteral("255")); // runs this rule again
        return;
    case PhraseEdit::NotANumber:
        // Marked on the field only: the rule also runs while a file loads,
        // where nothing may interrupt. The write refuses the value.
        markPhraseField(true);
        ui.EditPhrase->setToolTip(
            f.programText("txtPhraseNotNumberHint", "'%1' is not a valid integer value").arg(text));
        m_form.markWrite(ui.ButtonPhrase_W, ui.SpeedButtonStart->isChecked());
        ui.ButtonPhrase_R->setEnabled(true);
        return;
    case PhraseEdit::Keep:
        break;
    }
    markPhraseField(false);
    f.updateWriteButton(ui.EditPhrase, 1, ui.ButtonPhrase_W);
    ui.ButtonPhrase_R->setEnabled(true);
}

// The unit has no speech phrases: the phrase and what depends on it are
// disabled, with a hint on the phrase's caption.
void CServiceView::phrasesMissing(const QString& hint) {
    auto& ui = m_form.controls();
    if (m_form.isLumoView()) {
        ui.LabelPhraseLumo->setEnabled(false);
        showHint(ui.LabelPhraseLumo, hint);
        ui.EditPhraseLumo->setEnabled(false);
    } else {
        ui.LabelPhrase->setEnabled(false);
        showHint(ui.LabelPhrase, hint);
        ui.EditPhrase->setEnabled(false);
        ui.ButtonPhrase_R->setEnabled(false);
        m_form.markWrite(ui.ButtonPhrase_W, false);
    }
    ui.CheckBoxPersonalAlarmQL->setEnabled(false);
    ui.CheckBoxMicDelay->setEnabled(false);
    ui.CheckBoxQuickAlarm->setEnabled(false);
    m_notAvailableHint = hint;
}

// A unit with speech phrases after one without: the controls that the refusal
// disabled work again (the view setup enables push buttons only). The
// personal-alarm box stays off while the hospital option locks it.
void CServiceView::restorePhraseControls() {
    auto& ui = m_form.controls();
    for (QWidget* w : {static_cast<QWidget*>(ui.LabelPhrase), static_cast<QWidget*>(ui.LabelPhraseLumo)}) {
        w->setEnabled(true);
        if (w->toolTip() == m_notAvailableHint)
            w->setToolTip(QString());
    }
    ui.EditPhrase->setEnabled(true);
    ui.EditPhraseLumo->setEnabled(true);
    ui.CheckBoxMicDelay->setEnabled(true);
    ui.CheckBoxQuickAlarm->setEnabled(true);
    if (!ui.CheckBoxHospitalTarvoSoS->isChecked())
        ui.CheckBoxPersonalAlarmQL->setEnabled(true);
}
