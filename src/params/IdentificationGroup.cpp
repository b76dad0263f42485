#include "params/IdentificationGroup.h"

#include "app/UnitMain.h"
#include "connection/CommandFormat.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "connection/Identification.h"

using namespace conn;

namespace {
const char* const kOrbexTitle = " ERROR: this App does NOT fit with your device!";
}

CIdentification::CIdentification(TFormMain& form, CConnection& connection)
    : QObject(&form), m_form(form), m_connection(connection) {
    setObjectName(QStringLiteral("CIdentification"));
    auto& ui = form.ui;
    connection.registerDecoder(FnSerialNumber, [this](const AnswerLine& l) { return serialNumberAnswer(l); });
    connection.registerDecoder(FnFeaturePack, [this](const AnswerLine& l) { return featurePackAnswer(l); });
    connection.registerDecoder(FnFactoryReset, [this](const AnswerLine& l) { return resetAnswer(l); });
    connection.registerReader(FnSerialNumber, [this] { serialNumberReadClick(); });
    connection.registerReader(FnFeaturePack, [this] { featurePackReadClick(); });
    connection.registerReader(FnFirmware, [this] { firmwareReadClick(); });
    connection.registerWriter(FnFeaturePack, ui.ButtonFeaturePack_W, ui.ButtonFeaturePack_W,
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

void CIdentification::serialNumberReadClick() {
    m_connection.submitCommand(cmd::SerialNumberRead, FnSerialNumber);
}

void CIdentification::firmwareReadClick() {
    m_connection.submitCommand(cmd::FirmwareRead, FnFirmware);
}

void CIdentification::featurePackReadClick() {
    m_connection.submitCommand(cmd::FeaturePackRead, FnFeaturePack);
}

void CIdentification::featurePackWriteClick() {
    auto& ui = m_form.ui;
    const QByteArray typed = ui.EditFeaturePack->text().toLocal8Bit();
    const int32_t value =
        hexToInt(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())));
    // The package is a 16-bit register: larger or negative numbers are not sent.
    if ((value & 1) != 0 && value != m_form.featurePackage && value >= 0 && value <= 0xFFFF) {
        m_connection.submitCommand(formatCommand(cmd::FeaturePackWrite, {value}), FnFeaturePack);
    }
    ui.ButtonFeaturePack_W->setEnabled(false);
}

void CIdentification::featurePackComboChange() {
    auto& f = m_form;
    const int32_t value = packageValueForItem(
        f.ui.ComboBoxFeaturePack->currentText().toStdString(), f.text(TextKey::TabSheetTrivane).toStdString(),
        f.text(TextKey::labelMerida).toStdString(), f.text(TextKey::labelZEPRA).toStdString());
    f.ui.EditFeaturePack->setText(QString::asprintf("%04X", value));
}

void CIdentification::featurePackEditChange() {
    auto& f = m_form;
    auto& ui = f.ui;
    if (ui.CheckBoxTVProtokoll->isChecked()) {
        ui.ButtonFeaturePack_W->setVisible(true);
        ui.ButtonFeaturePack_W->setEnabled(false);
        f.setStatus(f.text(TextKey::labelStatus17), StatusColour::Red);
        return;
    }
    f.updateWriteButton(ui.EditFeaturePack, 4, ui.ButtonFeaturePack_W);
    ui.ButtonFeaturePack_R->setEnabled(true);
}

void CIdentification::serialNumberEditChange() {
    auto& ui = m_form.ui;
    const QByteArray text = ui.EditSerialNumber->text().toLocal8Bit();
    const auto digit =
        ipeiCheckDigit(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    ui.EditIPEICs->setText(digit ? QString(QChar::fromLatin1(*digit)) : QString());
}

void CIdentification::factoryResetClick(int which) {
    static constexpr std::string_view commands[] = {cmd::FactoryResetTag, cmd::FactoryResetParam,
                                                    cmd::FactoryResetComplete};
    if (!m_form.confirmFactoryReset(which))
        return;
    m_form.ViewSetup();
    m_connection.submitCommand(commands[which], FnFactoryReset);
}

// ------------------------------------------------------------------ answers

void CIdentification::enableReadButtons() {
    auto& ui = m_form.ui;
    QAbstractButton* common[] = {
        ui.ButtonPin_R,    ui.ButtonAc_R,      ui.ButtonPark_R,         ui.ButtonLsVol_R,
        ui.ButtonSari_R,   ui.ButtonRangeAl_R, ui.ButtonShocksBronda_R, ui.ButtonOptionsBronda_R,
        ui.ButtonOffHook_R};
    for (QAbstractButton* b : common) {
        b->setEnabled(true);
    }
    if (m_form.lumoView) {
        ui.ButtonBusyNoLumo_R->setEnabled(true);
        ui.ButtonFirmwareLumo_R->setEnabled(true);
    } else {
        ui.ButtonAlarmNr_R->setEnabled(true);
        ui.ButtonBusyNo_R->setEnabled(true);
        ui.ButtonFirmware_R->setEnabled(true);
    }
}

AnswerEnd CIdentification::serialNumberAnswer(const AnswerLine& line) {
    auto& f = m_form;
    auto& ui = f.ui;
    QLineEdit* field = f.lumoView ? ui.EditSerialNumberLumo : ui.EditSerialNumber;
    QAbstractButton* readButton = f.lumoView ? ui.ButtonSerialNumberLumo_R : ui.ButtonSerialNumber_R;
    QLineEdit* checkField = f.lumoView ? ui.EditIPEICsLumo : ui.EditIPEICs;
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
        if (sn.psn != f.deviceSerialNumber) {
            f.setWindowTitle(f.text(TextKey::labelTitel) + QStringLiteral("        ") +
                             f.text(TextKey::labelTAGnr) + QStringLiteral(" ") +
                             QString::asprintf("%7d", sn.psn));
            f.deviceSerialNumber = sn.psn;
            f.ViewSetup();
        } else {
            enableReadButtons();
        }
        m_connection.setState(Conn::Ready);
        ui.SpeedButtonStart->setText(f.text(TextKey::labelStatus7));
        if (f.variantName == QLatin1String("TEST")) {
            ui.ButtonTestLoop->setVisible(true);
            ui.ButtonTestLoop->setEnabled(true);
            ui.ButtonTestLoop->setText(QStringLiteral("Test starten"));
        }
    }
    field->setText(QString::fromLatin1(serialText(sn).c_str()));
    readButton->setEnabled(false);
    const QByteArray shown = field->text().toLocal8Bit();
    const auto digit =
        ipeiCheckDigit(std::string_view(shown.constData(), static_cast<std::size_t>(shown.size())));
    checkField->setText(digit ? QString(QChar::fromLatin1(*digit)) : QString());
    f.setBackground(field, sn.emc == m_connection.makerEmc ? StatusColour::White : StatusColour::Red);
    return AnswerEnd::Done;
}

void CIdentification::addSelectableList() {
    auto& f = m_form;
    f.ui.ComboBoxFeaturePack->addItems({QStringLiteral("GAP"), f.text(TextKey::TabSheetTrivane),
                                        f.text(TextKey::labelMerida), f.text(TextKey::labelZEPRA)});
}

AnswerEnd CIdentification::featurePackAnswer(const AnswerLine& line) {
    auto& f = m_form;
    auto& ui = f.ui;
    if (!line.isSuccess()) {
        return AnswerEnd::Stop;
    }
    // 1. The package text (the edit's change rule runs; step 2 overrides it).
    ui.EditFeaturePack->setText(QString::fromLatin1(line.field(4, 4).c_str()));
    // 2. The package controls.
    ui.ComboBoxFeaturePack->clear();
    ui.ComboBoxFeaturePack->setEnabled(false);
    ui.ButtonFeaturePack_R->setEnabled(false);
    ui.EditFeaturePack->setEnabled(false);
    ui.ButtonFeaturePack_W->setVisible(false);
    ui.ButtonFeaturePack_W->setEnabled(false);
    // 3. The edition-dependent view.
    f.setTabShown(ui.TabSheetTrivane, false);
    if (!f.lumoView) {
        f.setTabShown(ui.TabSheetBRONDA, true);
    }
    f.setTabEnabled(ui.TabSheetBRONDA, true);
    ui.GroupBoxBusyHandling->setVisible(true);
    ui.CheckBoxConfirmation->setVisible(true);
    ui.CheckBoxConfirmation->setEnabled(true);
    ui.CheckBoxBeacon->setEnabled(false);
    ui.CheckBoxSMSonEvent->setEnabled(false);
    ui.CheckBoxSpecLocAl->setEnabled(false);
    ui.GroupBoxAudio->setVisible(true);
    ui.GroupBoxOptionsBronda->setVisible(true);
    ui.GroupBoxShocksBronda->setVisible(false);
    // 4./5. The package.
    const int32_t value = line.hexAt(4);
    const PackageKind kind = classifyPackage(value);
    if (kind == PackageKind::None) {
        ui.ComboBoxFeaturePack->addItem(QStringLiteral("No Features"));
    } else {
        f.featurePackage = value;
        const int tagIndex = ui.PageControlMain->indexOf(ui.TabSheetTAG);
        switch (kind) {
        case PackageKind::Basic:
            ui.PageControlMain->setTabText(tagIndex, f.tagTabCaption);
            ui.ComboBoxFeaturePack->addItem(QStringLiteral("BASIC"));
            break;
        case PackageKind::OutOfRange:
            break;
        default:
            ui.PageControlMain->setTabText(tagIndex, f.text(TextKey::labelProVariant));
            ui.GroupBoxShocksBronda->setVisible(true);
            if (kind == PackageKind::Gap) {
                addSelectableList();
                ui.ComboBoxFeaturePack->setEnabled(true);
                ui.EditFeaturePack->setEnabled(true);
                ui.ButtonFeaturePack_W->setVisible(true);
            } else if (kind == PackageKind::Orbex) {
                f.setTabShown(ui.TabSheetConfiguration_2, true);
                f.setTabEnabled(ui.TabSheetConfiguration_2, true);
                f.setTabShown(ui.TabSheetBRONDA, false);
                f.setTabEnabled(ui.TabSheetBRONDA, false);
                ui.CheckBoxBeacon->setEnabled(true);
                ui.CheckBoxSMSonEvent->setEnabled(true);
                ui.CheckBoxSpecLocAl->setEnabled(true);
                ui.ComboBoxFeaturePack->addItem(QStringLiteral("ORBEX"));
                f.setWindowTitle(f.text(TextKey::labelTitel) + QString::fromLatin1(kOrbexTitle));
                QPalette pal = f.palette();
                pal.setColor(QPalette::Window, f.colourOf(StatusColour::Red));
                f.setPalette(pal);
            } else if (kind == PackageKind::Even) {
                f.featurePackage = 0;
                ui.ComboBoxFeaturePack->addItem(QStringLiteral("feature unknown?"));
            } else {
                addSelectableList();
                const int index = packageListIndex(kind);
                if (index >= 0) {
                    f.variantName =
                        QString::fromLatin1(packageVariantName(kind).data(),
                                            static_cast<qsizetype>(packageVariantName(kind).size()));
                    const QString itemText = ui.ComboBoxFeaturePack->itemText(index);
                    ui.PageControlMain->setTabText(ui.PageControlMain->indexOf(ui.TabSheetTrivane), itemText);
                    ui.ComboBoxFeaturePack->setCurrentIndex(index);
                    f.setTabShown(ui.TabSheetTrivane, true);
                    ui.GroupBoxBusyHandling->setVisible(false);
                    ui.CheckBoxConfirmation->setVisible(false);
                    if (ui.CheckBoxTVProtokoll->isChecked()) {
                        ui.GroupBoxTV->setEnabled(true);
                    } else {
                        ui.GroupBoxTV->setEnabled(false);
                        ui.ComboBoxFeaturePack->setEnabled(true);
                        ui.EditFeaturePack->setEnabled(true);
                        ui.ButtonFeaturePack_W->setVisible(true);
                    }
                } else {
                    ui.ComboBoxFeaturePack->setCurrentIndex(-1); // any other odd value selects nothing
                }
            }
            break;
        }
    }
    // 6. Select the first item when none is selected (except the odd values
    // that deliberately select nothing).
    if (ui.ComboBoxFeaturePack->currentIndex() < 0 && ui.ComboBoxFeaturePack->count() > 0 &&
        kind != PackageKind::OtherOdd) {
        ui.ComboBoxFeaturePack->setCurrentIndex(0);
    }
    // 7. The Lumo view shows the package name.
    if (f.lumoView) {
        ui.EditFPLumo->setText(ui.ComboBoxFeaturePack->currentText());
    }
    // Read-all and write-all go on from here.
    return AnswerEnd::Done;
}

AnswerEnd CIdentification::resetAnswer(const AnswerLine&) {
    auto& f = m_form;
    if (m_connection.state() == Conn::Ready) {
        m_connection.submitCommand(cmd::SerialNumberRead, FnSerialNumber);
    } else {
        f.debugLog(LogLine::resetNotReady(f.logTime(), m_connection.ticks(), m_connection.state(),
                                          m_connection.outstanding().function));
    }
    return AnswerEnd::Done;
}
