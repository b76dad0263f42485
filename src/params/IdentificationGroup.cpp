#include "params/IdentificationGroup.h"

#include "app/DebugLog.h"
#include "app/WindowDefinition.h"
#include "connection/CommandFormat.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "connection/Identification.h"
#include "params/GroupToolkit.h"
#include "params/GroupWindow.h"

using namespace conn;

CIdentificationGroup::CIdentificationGroup(IGroupWindow& window, CConnection& connection)
    : QObject(&window.windowWidget()), m_form(window), m_connection(connection) {
    setObjectName(QStringLiteral("CIdentificationGroup"));
    auto& ui = window.controls();
    connection.registerDecoder(FnSerialNumber, [this](const AnswerLine& l) { return serialNumberAnswer(l); });
    connection.registerDecoder(FnFeaturePack, [this](const AnswerLine& l) { return featurePackAnswer(l); });
    connection.registerDecoder(FnFactoryReset, [this](const AnswerLine& l) { return resetAnswer(l); });
    connection.registerReader(FnSerialNumber, [this] { serialNumberReadClick(); });
    connection.registerReader(FnFeaturePack, [this] { featurePackReadClick(); });
    connection.registerReader(FnFirmware, [this] { firmwareReadClick(); });
    connection.registerWriter(FnFeaturePack, "ButtonFeaturePack_W", "ButtonFeaturePack_W",
                              [this] { featurePackWriteClick(); });

    connect(ui.ButtonSerialNumber_R, &QAbstractButton::clicked, this, [this] { serialNumberReadClick(); });
    connect(ui.ButtonSerialNumberLumo_R, &QAbstractButton::clicked, this,
            [this] { serialNumberReadClick(); });
    connect(ui.ButtonFirmware_R, &QAbstractButton::clicked, this, [this] { firmwareReadClick(); });
    connect(ui.ButtonFirmwareLumo_R, &QAbstractButton::clicked, this, [this] { firmwareReadClick(); });
    connect(ui.ButtonFeaturePack_R, &QAbstractButton::clicked, this, [this] { featurePackReadClick(); });
    connect(ui.ButtonFeaturePack_W, &QAbstractButton::clicked, this, [this] { featurePackWriteClick(); });
    connect(ui.ComboBoxFeaturePack, &QComboBox::activated, this, [this] { featurePackComboChange(); });
    connect(ui.EditFeaturePack, &QLineEdit::textChanged, this, [this] { featurePackEditChange(); });
    connect(ui.EditSerialNumber, &QLineEdit::textChanged, this, [this] { serialNumberEditChange(); });
    connect(ui.EditSerialNumberLumo, &QLineEdit::textChanged, this, [this] { serialNumberEditChange(); });
    connect(ui.ButtonTagFactoryRes, &QAbstractButton::clicked, this, [this] { factoryResetClick(0); });
    connect(ui.ButtonTagFactoryResParam, &QAbstractButton::clicked, this, [this] { factoryResetClick(1); });
    connect(ui.ButtonTAGFactoryCompleteRes, &QAbstractButton::clicked, this,
            [this] { factoryResetClick(2); });
    connect(ui.ButtonTAGFactoryCompleteResLumo, &QAbstractButton::clicked, this,
            [this] { factoryResetClick(2); });
}

// ------------------------------------------------------------------ buttons and change rules

void CIdentificationGroup::serialNumberReadClick() {
    m_connection.submitCommand(cmd::SerialNumberRead, FnSerialNumber);
}

void CIdentificationGroup::firmwareReadClick() {
    m_connection.submitCommand(cmd::FirmwareRead, FnFirmware);
}

void CIdentificationGroup::featurePackReadClick() {
    m_connection.submitCommand(cmd::FeaturePackRead, FnFeaturePack);
}

void CIdentificationGroup::featurePackWriteClick() {
    auto& ui = m_form.controls();
    const int32_t value = hexToInt(groupkit::deviceText(ui.EditFeaturePack->text()));
    // The package is a 16-bit register: larger or negative numbers are not sent.
    if ((value & 1) != 0 && value != m_form.unitFeaturePackage() && value >= 0 && value <= 0xFFFF) {
        m_connection.submitCommand(formatCommand(cmd::FeaturePackWrite, {value}), FnFeaturePack);
    }
    ui.ButtonFeaturePack_W->setEnabled(false);
}

void CIdentificationGroup::featurePackComboChange() {
    auto& f = m_form;
    const int32_t value =
        packageValueForItem(groupkit::deviceText(f.controls().ComboBoxFeaturePack->currentText()),
                            groupkit::deviceText(f.text(TextKey::TabSheetTrivane)),
                            groupkit::deviceText(f.text(TextKey::labelMerida)),
                            groupkit::deviceText(f.text(TextKey::labelZEPRA)));
    f.controls().EditFeaturePack->setText(QString::asprintf("%04X", value));
}

void CIdentificationGroup::featurePackEditChange() {
    auto& f = m_form;
    auto& ui = f.controls();
    if (ui.CheckBoxTVProtokoll->isChecked()) {
        ui.ButtonFeaturePack_W->setVisible(true);
        ui.ButtonFeaturePack_W->setEnabled(false);
        f.setStatus(f.text(TextKey::labelStatus17), StatusColour::Red);
        return;
    }
    f.updateWriteButton(ui.EditFeaturePack, 4, ui.ButtonFeaturePack_W);
    ui.ButtonFeaturePack_R->setEnabled(true);
}

void CIdentificationGroup::serialNumberEditChange() {
    auto& ui = m_form.controls();
    const auto digit = ipeiCheckDigit(groupkit::deviceText(ui.EditSerialNumber->text()));
    ui.EditIPEICs->setText(digit ? QString(QChar::fromLatin1(*digit)) : QString());
}

void CIdentificationGroup::factoryResetClick(int which) {
    static constexpr std::string_view commands[] = {cmd::FactoryResetTag, cmd::FactoryResetParam,
                                                    cmd::FactoryResetComplete};
    if (!m_form.confirmFactoryReset(which))
        return;
    m_form.ViewSetup();
    m_connection.submitCommand(commands[which], FnFactoryReset);
}

// ------------------------------------------------------------------ answers

void CIdentificationGroup::enableReadButtons() {
    auto& ui = m_form.controls();
    QAbstractButton* common[] = {
        ui.ButtonPin_R,    ui.ButtonAc_R,      ui.ButtonPark_R,         ui.ButtonLsVol_R,
        ui.ButtonSari_R,   ui.ButtonRangeAl_R, ui.ButtonShocksBronda_R, ui.ButtonOptionsBronda_R,
        ui.ButtonOffHook_R};
    for (QAbstractButton* b : common) {
        b->setEnabled(true);
    }
    if (m_form.isLumoView()) {
        ui.ButtonBusyNoLumo_R->setEnabled(true);
        ui.ButtonFirmwareLumo_R->setEnabled(true);
    } else {
        ui.ButtonAlarmNr_R->setEnabled(true);
        ui.ButtonBusyNo_R->setEnabled(true);
        ui.ButtonFirmware_R->setEnabled(true);
    }
}

AnswerEnd CIdentificationGroup::serialNumberAnswer(const AnswerLine& line) {
    auto& f = m_form;
    auto& ui = f.controls();
    QLineEdit* field = f.isLumoView() ? ui.EditSerialNumberLumo : ui.EditSerialNumber;
    QAbstractButton* readButton = f.isLumoView() ? ui.ButtonSerialNumberLumo_R : ui.ButtonSerialNumber_R;
    QLineEdit* checkField = f.isLumoView() ? ui.EditIPEICsLumo : ui.EditIPEICs;
    if (!isSerialNumberAnswer(line.text())) {
        // Whatever else the unit sent ("r 0" alone decodes as 000000000000),
        // it does not name the unit: nothing is taken from it. During the
        // identification after the connect answer the unit stays unidentified,
        // and that is shown: status red, and the serial field no longer shows
        // the unit identified before. The connection stays in Connecting until
        // the answer time-out starts the next attempt. A repeated read while
        // Ready (the unit was identified on this connection) changes nothing.
        f.debugLog(LogLine::notSerialNumber(f.logTime(), m_connection.ticks(), line.text()));
        if (m_connection.state() == Conn::Connecting) {
            f.setStatus(
                f.programText("txtNotSerialNumber", "Unit not identified: its answer is not a serial number"),
                StatusColour::Red);
            field->clear();
            checkField->clear();
            f.setBackground(field, StatusColour::Red);
        }
        return AnswerEnd::Stop;
    }
    const SerialNumber sn = decodeSerialAnswer(line);

    if (m_connection.state() == Conn::Connecting) {
        if (sn.psn != f.unitSerialNumber()) {
            f.windowWidget().setWindowTitle(f.text(TextKey::labelTitel) + QStringLiteral("        ") +
                                            f.text(TextKey::labelTAGnr) + QStringLiteral(" ") +
                                            QString::asprintf("%7d", sn.psn));
            f.setUnitSerialNumber(sn.psn);
            f.ViewSetup();
        } else {
            enableReadButtons();
        }
        m_connection.setState(Conn::Ready);
        ui.SpeedButtonStart->setText(f.text(TextKey::labelStatus7));
        if (f.variant() == QLatin1String("TEST")) {
            ui.ButtonTestLoop->setVisible(true);
            ui.ButtonTestLoop->setEnabled(true);
            ui.ButtonTestLoop->setText(f.programText("txtTestLoopStart", "Test starten"));
        }
    }
    field->setText(groupkit::fromDeviceText(serialText(sn)));
    groupkit::valueShown(readButton, nullptr);
    const auto digit = ipeiCheckDigit(groupkit::deviceText(field->text()));
    checkField->setText(digit ? QString(QChar::fromLatin1(*digit)) : QString());
    f.setBackground(field, sn.emc == m_connection.makerEmc ? StatusColour::White : StatusColour::Red);
    return AnswerEnd::Done;
}

void CIdentificationGroup::addSelectableList() {
    auto& f = m_form;
    f.controls().ComboBoxFeaturePack->addItems({QStringLiteral("GAP"), f.text(TextKey::TabSheetTrivane),
                                                f.text(TextKey::labelMerida), f.text(TextKey::labelZEPRA)});
}

AnswerEnd CIdentificationGroup::featurePackAnswer(const AnswerLine& line) {
    auto& f = m_form;
    auto& ui = f.controls();
    const std::optional<int32_t> package = line.isSuccess() ? line.hexAt(4) : std::nullopt;
    if (!package) {
        return AnswerEnd::Stop;
    }
    // The package text (the edit's change rule runs; the edition's view,
    // applied last, locks the package controls again).
    ui.EditFeaturePack->setText(groupkit::fromDeviceText(line.field(4, 4)));
    // The package list and what the package stands for.
    ui.ComboBoxFeaturePack->clear();
    const int32_t value = *package;
    const PackageKind kind = classifyPackage(value);
    switch (kind) {
    case PackageKind::None:
        ui.ComboBoxFeaturePack->addItem(f.programText("txtNoFeatures", "No Features"));
        break;
    case PackageKind::Basic:
        f.setUnitFeaturePackage(value);
        ui.ComboBoxFeaturePack->addItem(QStringLiteral("BASIC"));
        break;
    case PackageKind::OutOfRange:
        f.setUnitFeaturePackage(value);
        break;
    case PackageKind::Gap:
        f.setUnitFeaturePackage(value);
        addSelectableList();
        break;
    case PackageKind::Orbex:
        f.setUnitFeaturePackage(value);
        ui.ComboBoxFeaturePack->addItem(QStringLiteral("ORBEX"));
        break;
    case PackageKind::Even:
        f.setUnitFeaturePackage(0);
        ui.ComboBoxFeaturePack->addItem(f.programText("txtFeatureUnknown", "feature unknown?"));
        break;
    default: {
        // An edition of the list (TRIVANE, MERIDA, ZEPRA), or any other odd
        // value, which deliberately selects nothing.
        f.setUnitFeaturePackage(value);
        addSelectableList();
        const int index = packageListIndex(kind);
        if (index >= 0) {
            const std::string_view name = packageVariantName(kind);
            f.setVariant(groupkit::fromDeviceText(name));
        }
        ui.ComboBoxFeaturePack->setCurrentIndex(index);
        break;
    }
    }
    // Select the first item when none is selected (except the odd values
    // that deliberately select nothing).
    if (ui.ComboBoxFeaturePack->currentIndex() < 0 && ui.ComboBoxFeaturePack->count() > 0 &&
        kind != PackageKind::OtherOdd) {
        ui.ComboBoxFeaturePack->setCurrentIndex(0);
    }
    // The Lumo view shows the package name.
    if (f.isLumoView()) {
        ui.EditFPLumo->setText(ui.ComboBoxFeaturePack->currentText());
    }
    // The tabs and controls of the edition.
    f.applyEditionVisibility(kind);
    // Read-all and write-all go on from here.
    return AnswerEnd::Done;
}

AnswerEnd CIdentificationGroup::resetAnswer(const AnswerLine&) {
    auto& f = m_form;
    if (m_connection.state() == Conn::Ready) {
        m_connection.submitCommand(cmd::SerialNumberRead, FnSerialNumber);
    } else {
        f.debugLog(LogLine::resetNotReady(f.logTime(), m_connection.ticks(), m_connection.state(),
                                          m_connection.outstanding().function));
    }
    return AnswerEnd::Done;
}
