/*
 * Connects the identification controls of a group window to a CIdentificationGroup. Read and write
 * buttons call the group directly, edit and list changes run the local rules, and the
 * factory-reset buttons ask first. The group's signals come back as window updates: a red serial
 * field when identification fails, a new title and view setup for another unit, and the read
 * buttons enabled for the same unit. They also set Start's caption and the test loop when a unit
 * is identified, the check digit and field colour when a serial is shown, and a rebuilt package
 * list after a read. The object is a child of the group, so it is destroyed with it.
 */
#include "app/IdentificationView.h"

#include "app/WindowDefinition.h"
#include "connection/Identification.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"
#include "params/IdentificationGroup.h"

using namespace conn;

CIdentificationView::CIdentificationView(IGroupWindow& window, CIdentificationGroup& group)
    : QObject(&group), m_form(window), m_group(group) {
    setObjectName(QStringLiteral("CIdentificationView"));
    auto& ui = window.controls();
    auto* g = &group;
    // Each button pair (normal and Lumo view) calls the same group method. With g as the context,
    // these connections end when the group is destroyed.
    connect(ui.ButtonSerialNumber_R, &QAbstractButton::clicked, g, [g] { g->serialNumberRead(); });
    connect(ui.ButtonSerialNumberLumo_R, &QAbstractButton::clicked, g, [g] { g->serialNumberRead(); });
    connect(ui.ButtonFirmware_R, &QAbstractButton::clicked, g, [g] { g->firmwareRead(); });
    connect(ui.ButtonFirmwareLumo_R, &QAbstractButton::clicked, g, [g] { g->firmwareRead(); });
    connect(ui.ButtonFeaturePack_R, &QAbstractButton::clicked, g, [g] { g->featurePackRead(); });
    connect(ui.ButtonFeaturePack_W, &QAbstractButton::clicked, g, [g] { g->featurePackWrite(); });
    // activated fires only on a user's choice, so the setCurrentIndex calls in featurePackageRead
    // do not rewrite the edit.
    connect(ui.ComboBoxFeaturePack, &QComboBox::activated, this, [this] { featurePackComboChange(); });
    // textChanged also fires on setText, so the setText in featurePackComboChange runs the edit
    // rule as well.
    connect(ui.EditFeaturePack, &QLineEdit::textChanged, this, [this] { featurePackEditChange(); });
    connect(ui.EditSerialNumber, &QLineEdit::textChanged, this, [this] { serialNumberEditChange(); });
    connect(ui.EditSerialNumberLumo, &QLineEdit::textChanged, this, [this] { serialNumberEditChange(); });
    // The argument selects the reset kind (0, 1 or 2); both complete-reset buttons pass 2.
    connect(ui.ButtonTagFactoryRes, &QAbstractButton::clicked, this, [this] { factoryResetClick(0); });
    connect(ui.ButtonTagFactoryResParam, &QAbstractButton::clicked, this, [this] { factoryResetClick(1); });
    connect(ui.ButtonTAGFactoryCompleteRes, &QAbstractButton::clicked, this, [this] { factoryResetClick(2); });
    connect(ui.ButtonTAGFactoryCompleteResLumo, &QAbstractButton::clicked, this,
            [this] { factoryResetClick(2); });

    connect(g, &CIdentificationGroup::notIdentified, this, &CIdentificationView::notIdentified);
    connect(g, &CIdentificationGroup::otherUnitIdentified, this, &CIdentificationView::otherUnitIdentified);
    // A re-identified same unit only gets its read buttons back; the view is not set up again.
    connect(g, &CIdentificationGroup::sameUnitIdentified, this, &CIdentificationView::enableReadButtons);
    connect(g, &CIdentificationGroup::identified, this, &CIdentificationView::identified);
    connect(g, &CIdentificationGroup::serialNumberShown, this, &CIdentificationView::serialNumberShown);
    connect(g, &CIdentificationGroup::featurePackageRead, this, &CIdentificationView::featurePackageRead);
    connect(g, &CIdentificationGroup::featurePackWriteDone, this,
            [this] { m_form.markWrite(m_form.controls().ButtonFeaturePack_W, false); });
}

// ------------------------------------------------------------------ change rules

void CIdentificationView::featurePackComboChange() {
    auto& f = m_form;
    // The chosen item and the three edition labels are all passed through deviceText before they
    // are compared.
    const int32_t value =
        packageValueForItem(groupkit::deviceText(f.controls().ComboBoxFeaturePack->currentText()),
                            groupkit::deviceText(f.text(TextKey::TabSheetTrivane)),
                            groupkit::deviceText(f.text(TextKey::labelMerida)),
                            groupkit::deviceText(f.text(TextKey::labelZEPRA)));
    // Four uppercase hex digits with leading zeros; for example, a value of 26 gives "001A".
    f.controls().EditFeaturePack->setText(QString::asprintf("%04X", value));
}

void CIdentificationView::featurePackEditChange() {
    auto& f = m_form;
    auto& ui = f.controls();
    // While the TV protocol box is checked, the write button is shown but unmarked and the status
    // turns red. The read button is left as it is.
    if (ui.CheckBoxTVProtokoll->isChecked()) {
        ui.ButtonFeaturePack_W->setVisible(true);
        m_form.markWrite(ui.ButtonFeaturePack_W, false);
        f.setStatus(f.text(TextKey::labelStatus17), StatusColour::Red);
        return;
    }
    // The 4 matches the four hex digits written by featurePackComboChange.
    f.updateWriteButton(ui.EditFeaturePack, 4, ui.ButtonFeaturePack_W);
    ui.ButtonFeaturePack_R->setEnabled(true);
}

void CIdentificationView::serialNumberEditChange() {
    auto& ui = m_form.controls();
    const auto digit = ipeiCheckDigit(groupkit::deviceText(ui.EditSerialNumber->text()));
    // The check digit is computed from EditSerialNumber's text and goes into EditIPEICs; the field
    // is cleared when ipeiCheckDigit gives no digit.
    ui.EditIPEICs->setText(digit ? QString(QChar::fromLatin1(*digit)) : QString());
}

void CIdentificationView::factoryResetClick(int which) {
    // A declined question leaves both the view and the unit untouched. Otherwise the view is set
    // up before the group resets the unit.
    if (!m_form.confirmFactoryReset(which))
        return;
    m_form.ViewSetup();
    m_group.factoryReset(which);
}

// ------------------------------------------------------------------ the unit identified

void CIdentificationView::enableReadButtons() {
    auto& ui = m_form.controls();
    // These buttons are enabled in both views; the remaining ones depend on the Lumo view.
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

// The unit stays unidentified (the core said so in red and emptied the
// serial number): the check digit goes too, and the serial field turns red.
void CIdentificationView::notIdentified() {
    auto& f = m_form;
    auto& ui = f.controls();
    QLineEdit* field = f.isLumoView() ? ui.EditSerialNumberLumo : ui.EditSerialNumber;
    QLineEdit* checkField = f.isLumoView() ? ui.EditIPEICsLumo : ui.EditIPEICs;
    field->clear();
    checkField->clear();
    f.setBackground(field, StatusColour::Red);
}

void CIdentificationView::otherUnitIdentified(int serialNumber) {
    auto& f = m_form;
    // The title is the title text, eight spaces, the label, a space and the serial right-aligned
    // in 7 characters; for example, 4711 becomes "   4711".
    f.windowWidget().setWindowTitle(f.text(TextKey::labelTitel) + QStringLiteral("        ") +
                                    f.text(TextKey::labelTAGnr) + QStringLiteral(" ") +
                                    QString::asprintf("%7d", serialNumber));
    f.ViewSetup();
}

void CIdentificationView::identified() {
    auto& f = m_form;
    auto& ui = f.controls();
    ui.SpeedButtonStart->setText(f.text(TextKey::labelStatus7));
    // The test loop button is changed only in the TEST variant; in other variants it keeps its
    // current state.
    if (f.variant() == QLatin1String("TEST")) {
        ui.ButtonTestLoop->setVisible(true);
        ui.ButtonTestLoop->setEnabled(true);
        ui.ButtonTestLoop->setText(f.programText("txtTestLoopStart", "Test starten"));
    }
}

void CIdentificationView::serialNumberShown(bool makersUnit) {
    auto& f = m_form;
    auto& ui = f.controls();
    QLineEdit* field = f.isLumoView() ? ui.EditSerialNumberLumo : ui.EditSerialNumber;
    QLineEdit* checkField = f.isLumoView() ? ui.EditIPEICsLumo : ui.EditIPEICs;
    // The digit is recomputed from the field's current text. The field is white for a maker's unit
    // and red otherwise.
    const auto digit = ipeiCheckDigit(groupkit::deviceText(field->text()));
    checkField->setText(digit ? QString(QChar::fromLatin1(*digit)) : QString());
    f.setBackground(field, makersUnit ? StatusColour::White : StatusColour::Red);
}

// ------------------------------------------------------------------ the package

void CIdentificationView::addSelectableList() {
    auto& f = m_form;
    // The order is fixed: GAP at index 0, then the three editions.
    f.controls().ComboBoxFeaturePack->addItems({QStringLiteral("GAP"), f.text(TextKey::TabSheetTrivane),
                                                f.text(TextKey::labelMerida), f.text(TextKey::labelZEPRA)});
}

void CIdentificationView::featurePackageRead(int /*package*/, PackageKind kind) {
    auto& f = m_form;
    auto& ui = f.controls();
    // The package list and what the package stands for.
    ui.ComboBoxFeaturePack->clear();
    switch (kind) {
    case PackageKind::None:
        ui.ComboBoxFeaturePack->addItem(f.programText("txtNoFeatures", "No Features"));
        break;
    case PackageKind::Basic:
        ui.ComboBoxFeaturePack->addItem(QStringLiteral("BASIC"));
        break;
    case PackageKind::OutOfRange:
        // An out-of-range package leaves the list empty, so nothing is selected and the Lumo name
        // is empty.
        break;
    case PackageKind::Gap:
        addSelectableList();
        break;
    case PackageKind::Orbex:
        ui.ComboBoxFeaturePack->addItem(QStringLiteral("ORBEX"));
        break;
    case PackageKind::Even:
        ui.ComboBoxFeaturePack->addItem(f.programText("txtFeatureUnknown", "feature unknown?"));
        break;
    default:
        // An edition of the list (TRIVANE, MERIDA, ZEPRA), or any other odd
        // value, which deliberately selects nothing.
        addSelectableList();
        // packageListIndex picks the edition's row. An index of -1 leaves the combo box with
        // nothing selected.
        ui.ComboBoxFeaturePack->setCurrentIndex(packageListIndex(kind));
        break;
    }
    // Select the first item when none is selected (except the odd values
    // that deliberately select nothing).
    if (ui.ComboBoxFeaturePack->currentIndex() < 0 && ui.ComboBoxFeaturePack->count() > 0 &&
        kind != PackageKind::OtherOdd) {
        ui.ComboBoxFeaturePack->setCurrentIndex(0);
    }
    // The Lumo view shows the package name.
    if (f.isLumoView()) {
        // With nothing selected, currentText is empty, so the Lumo name is cleared.
        ui.EditFPLumo->setText(ui.ComboBoxFeaturePack->currentText());
    }
    // The tabs and controls of the edition.
    f.applyEditionVisibility(kind);
}
