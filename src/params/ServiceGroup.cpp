#include "params/ServiceGroup.h"

#include "app/LanguageFile.h"
#include "app/WindowDefinition.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "params/GroupToolkit.h"
#include "params/GroupWindow.h"
#include "params/Service.h"


using namespace conn;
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

TextKey levelText(BatteryBand band) {
    switch (band) {
    case BatteryBand::Good:
        return TextKey::labelStatus22;
    case BatteryBand::Fair:
        return TextKey::labelStatus23;
    case BatteryBand::Low:
        break;
    }
    return TextKey::labelStatus24;
}

TextKey languageText(PhraseLanguage language) {
    switch (language) {
    case PhraseLanguage::German:
        return TextKey::labelSprache1;
    case PhraseLanguage::English:
        return TextKey::labelSprache2;
    case PhraseLanguage::French:
        return TextKey::labelSprache5;
    case PhraseLanguage::Italian:
        return TextKey::labelSprache6;
    case PhraseLanguage::Spanish:
        return TextKey::labelSprache4;
    case PhraseLanguage::None:
        break;
    }
    return TextKey::labelStatus9;
}

void showHint(QWidget* w, const QString& hint) {
    w->setToolTip(hint);
    w->setProperty(kHintShownProperty, true);
}

} // namespace

CServiceGroup::CServiceGroup(IGroupWindow& window, CConnection& connection)
    : QObject(&window.windowWidget()), m_form(window), m_connection(connection) {
    setObjectName(QStringLiteral("CServiceGroup"));
    auto& ui = window.controls();

    connection.registerDecoder(FnFirmware, [this](const AnswerLine& l) { return firmwareAnswer(l); });
    connection.registerDecoder(FnBattery, [this](const AnswerLine& l) { return batteryAnswer(l); });
    connection.registerDecoder(FnTemperature, [this](const AnswerLine& l) { return temperatureAnswer(l); });
    connection.registerDecoder(FnPhrase, [this](const AnswerLine& l) { return phraseAnswer(l); });
    connection.registerDecoder(FnTestLoopStart,
                               [this](const AnswerLine& l) { return testLoopStartAnswer(l); });
    connection.registerDecoder(FnTestLoopStop, [this](const AnswerLine& l) { return testLoopStopAnswer(l); });
    connection.registerDecoder(FnTestLoopEnd, [this](const AnswerLine& l) { return testLoopEndAnswer(l); });

    connection.registerReader(FnFirmware, [this] { firmwareReadClick(); });
    connection.registerReader(FnBattery, [this] { batteryReadClick(); });
    connection.registerReader(FnTemperature, [this] { temperatureReadClick(); });
    connection.registerReader(FnPhrase, [this] { phraseReadClick(); });
    connection.registerWriter(FnPhrase, "ButtonPhrase_W", "ButtonPhrase_W", [this] { phraseWriteClick(); });

    connect(ui.ButtonBattery_R, &QAbstractButton::clicked, this, [this] { batteryReadClick(); });
    connect(ui.ButtonBatteryLumo_R, &QAbstractButton::clicked, this, [this] { batteryReadClick(); });
    connect(ui.ButtonTemperature_R, &QAbstractButton::clicked, this, [this] { temperatureReadClick(); });
    connect(ui.ButtonPhrase_R, &QAbstractButton::clicked, this, [this] { phraseReadClick(); });
    connect(ui.ButtonPhrase_W, &QAbstractButton::clicked, this, [this] { phraseWriteClick(); });
    connect(ui.EditPhrase, &QLineEdit::textChanged, this, [this] { phraseEditChange(); });
    connect(ui.ButtonTagRes, &QAbstractButton::clicked, this, [this] { restartClick(); });
    connect(ui.ButtonTagResLumo, &QAbstractButton::clicked, this, [this] { restartClick(); });
    connect(ui.ButtonTestLoop, &QAbstractButton::clicked, this, [this] { testLoopClick(); });
}

// ------------------------------------------------------------------ buttons and change rules

void CServiceGroup::firmwareReadClick() {
    m_connection.submitCommand(cmd::FirmwareRead, FnFirmware);
}

void CServiceGroup::batteryReadClick() {
    m_connection.submitCommand(cmd::BatteryRead, FnBattery);
}

void CServiceGroup::temperatureReadClick() {
    m_connection.submitCommand(cmd::TemperatureRead, FnTemperature);
}

void CServiceGroup::phraseReadClick() {
    m_connection.submitCommand(cmd::PhraseRead, FnPhrase);
}

bool CServiceGroup::phraseWriteClick() {
    auto& f = m_form;
    auto& ui = f.controls();
    const QString typed = ui.EditPhrase->text();
    // An empty field holds no phrase of this unit (the view was just set up,
    // or the phrase was never read): writing "none" would wipe the unit's.
    if (typed.isEmpty()) {
        ui.ButtonPhrase_W->setEnabled(false);
        return false;
    }
    const auto command = phraseWriteCommand(groupkit::deviceText(typed));
    if (!command) {
        const QString message =
            f.programText("txtPhraseNotANumber", "%1: \"%2\" is not a speech phrase number from 0 to 255; "
                                                 "nothing was written.")
                .arg(f.fieldCaption(ui.EditPhrase), typed);
        markPhraseField(true);
        f.reportRefusal(message);
        return false;
    }
    return m_connection.submitCommand(*command, FnPhrase);
}

void CServiceGroup::markPhraseField(bool wrong) {
    auto& f = m_form;
    QLineEdit* edit = f.controls().EditPhrase;
    if (wrong) {
        f.setBackground(edit, StatusColour::Red);
        m_phraseMarked = true;
    } else if (m_phraseMarked) {
        edit->setPalette(QPalette());
        m_phraseMarked = false;
    }
}

void CServiceGroup::phraseEditChange() {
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
        ui.ButtonPhrase_W->setEnabled(ui.SpeedButtonStart->isChecked());
        ui.ButtonPhrase_R->setEnabled(true);
        return;
    case PhraseEdit::Keep:
        break;
    }
    markPhraseField(false);
    f.updateWriteButton(ui.EditPhrase, 1, ui.ButtonPhrase_W);
    ui.ButtonPhrase_R->setEnabled(true);
}

void CServiceGroup::restartClick() {
    m_connection.submitCommand(cmd::Restart, FnNone);
}

void CServiceGroup::testLoopClick() {
    m_connection.submitGroupRead(cmd::TestLoopStart, FnTestLoopStart);
}

// ------------------------------------------------------------------ answers

AnswerEnd CServiceGroup::firmwareAnswer(const AnswerLine& line) {
    auto& f = m_form;
    auto& ui = f.controls();
    const auto firmware = firmwareText(line);
    if (!firmware)
        return AnswerEnd::Stop;
    QLineEdit* edit = f.isLumoView() ? ui.EditFirmwareLumo : ui.EditFirmware;
    edit->setText(groupkit::fromDeviceText(*firmware));
    groupkit::valueShown(f.isLumoView() ? ui.ButtonFirmwareLumo_R : ui.ButtonFirmware_R, nullptr);
    if (!isSupportedFirmware(groupkit::deviceText(edit->text()))) {
        f.setStatus(f.text(TextKey::labelStatus2), StatusColour::Red);
        return AnswerEnd::EndTick;
    }
    if (isF4Firmware(groupkit::deviceText(ui.EditFirmware->text()))) {
        ui.CheckBoxDECTinChargeBronda->setVisible(false);
        ui.CheckBoxDECTinChargeBronda->setEnabled(false);
        ui.CheckBoxHospitalTarvoSoS->setEnabled(false);
    }
    return AnswerEnd::Done;
}

AnswerEnd CServiceGroup::batteryAnswer(const AnswerLine& line) {
    auto& f = m_form;
    auto& ui = f.controls();
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto reading = decodeBattery(line);
    if (!reading)
        return AnswerEnd::Done; // no level in the line: the display keeps the last one
    const QString level = f.text(levelText(reading->band));
    const QString shown = groupkit::fromDeviceText(reading->shown);
    if (f.isLumoView()) {
        ui.LabelBatteryLumo->setText(ui.LabelBattery->text() + QLatin1Char(' ') + level);
        paintBattery(f, ui.EditBatteryLumo, reading->band);
        ui.EditBatteryLumo->setText(shown);
        groupkit::valueShown(ui.ButtonBatteryLumo_R, nullptr);
    } else {
        ui.LabelBatteryLevel->setText(level);
        paintBattery(f, ui.EditBattery, reading->band);
        ui.EditBattery->setText(shown);
        groupkit::valueShown(ui.ButtonBattery_R, nullptr);
    }
    return AnswerEnd::Done;
}

AnswerEnd CServiceGroup::temperatureAnswer(const AnswerLine& line) {
    if (const auto text = temperatureText(line))
        m_form.controls().EditTemperature->setText(groupkit::fromDeviceText(*text));
    return line.isSuccess() ? AnswerEnd::Done : AnswerEnd::Stop;
}

AnswerEnd CServiceGroup::phraseAnswer(const AnswerLine& line) {
    auto& f = m_form;
    auto& ui = f.controls();
    if (const auto number = phraseNumber(line)) {
        if (m_phraseRefused)
            restorePhraseControls();
        if (f.isLumoView()) {
            ui.EditPhraseLumo->setText(f.text(languageText(phraseLanguage(*number))));
        } else {
            ui.EditPhrase->setText(QString::number(*number)); // its change rule runs
            groupkit::valueShown(ui.ButtonPhrase_R, ui.ButtonPhrase_W);
        }
        return AnswerEnd::Done;
    }
    if (!line.isRefusal())
        return AnswerEnd::Stop;
    // The unit has no speech phrases.
    const QString hint = f.programText("txtNotAvailable", "Not available!");
    if (f.isLumoView()) {
        ui.LabelPhraseLumo->setEnabled(false);
        showHint(ui.LabelPhraseLumo, hint);
        ui.EditPhraseLumo->setEnabled(false);
    } else {
        ui.LabelPhrase->setEnabled(false);
        showHint(ui.LabelPhrase, hint);
        ui.EditPhrase->setEnabled(false);
        ui.ButtonPhrase_R->setEnabled(false);
        ui.ButtonPhrase_W->setEnabled(false);
    }
    ui.CheckBoxPersonalAlarmQL->setEnabled(false);
    ui.CheckBoxMicDelay->setEnabled(false);
    ui.CheckBoxQuickAlarm->setEnabled(false);
    m_phraseRefused = true;
    m_notAvailableHint = hint;
    return AnswerEnd::Refused;
}

// A unit with speech phrases after one without: the controls that the refusal
// disabled work again (the view setup enables push buttons only). The
// personal-alarm box stays off while the hospital option locks it.
void CServiceGroup::restorePhraseControls() {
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
    m_phraseRefused = false;
}

AnswerEnd CServiceGroup::testLoopStartAnswer(const AnswerLine& line) {
    if (line.isSuccess() && m_connection.groupReading()) {
        if (m_connection.submitCommand(cmd::TestLoopStop, FnTestLoopStop))
            return AnswerEnd::Pending;
    }
    m_connection.setGroupReading(false);
    return line.isSuccess() ? AnswerEnd::Done : AnswerEnd::Stop;
}

AnswerEnd CServiceGroup::testLoopStopAnswer(const AnswerLine& line) {
    if (line.isSuccess() && m_connection.groupReading()) {
        if (m_connection.submitCommand(cmd::TestLoopEnd, FnTestLoopEnd))
            return AnswerEnd::Pending;
    }
    m_connection.setGroupReading(false);
    return line.isSuccess() ? AnswerEnd::Done : AnswerEnd::Stop;
}

AnswerEnd CServiceGroup::testLoopEndAnswer(const AnswerLine& line) {
    auto& f = m_form;
    m_connection.setGroupReading(false);
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    f.controls().ButtonTestLoop->setText(f.programText("txtTestLoopActive", "Aktiv"));
    return AnswerEnd::Done;
}
