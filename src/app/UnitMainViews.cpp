// TFormMain: the view setup for the two operating modes, CheckBoxEasy and the
// hidden navigation controls.
#include "app/UnitMain.h"
#include "connection/Identification.h"
#include "params/Audio.h"
#include "params/CallNumbers.h"
#include "params/Sensors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

void TFormMain::ViewSetup() {
    // 1.
    highBaud = true;

    // 2. Log-file check box and the special audio group follow logfileSwitch.
    ui.CheckBoxLogfile->setVisible(logfileSwitch);
    ui.CheckBoxLogfile->setChecked(logfileSwitch); // runs its click rule on a change
    ui.GroupBoxAudioSpecial->setVisible(logfileSwitch);

    QWidget* const lumoHidden[] = {
        ui.TabSheetTrivane, ui.TabSheetSubscription, ui.TabSheetConfiguration_1, ui.TabSheetConfiguration_2,
        ui.TabSheetBRONDA,  ui.TabSheetTAG,          ui.TabSheetReset,           ui.TabSheetManual};
    if (lumoView) {
        // 3. Lumo view.
        if (ui.CheckBoxEasy->isChecked())
            ui.CheckBoxEasy->setChecked(false); // its click rule runs
        setTabShown(ui.TabSheetLumo, true);
        ui.LabelPhraseLumo->setText(ui.LabelPhrase->text());
        ui.LabelBatteryLumo->setText(ui.LabelBattery->text());
        ui.ButtonBatteryLumo_R->setText(ui.ButtonBattery_R->text());
        setBackground(ui.EditBatteryLumo, StatusColour::Window);
        setTabShown(ui.TabSheetPC_COM, true);
        for (QWidget* page : lumoHidden)
            setTabShown(page, false);
        ui.ButtonAll_W->setVisible(false);
    } else {
        // 4. Full view.
        if (!ui.CheckBoxEasy->isChecked())
            ui.CheckBoxEasy->setChecked(true); // its click rule runs
        for (QWidget* page : {ui.TabSheetLumo, ui.TabSheetTrivane, ui.TabSheetConfiguration_2})
            setTabShown(page, false);
        for (QWidget* page : {ui.TabSheetPC_COM, ui.TabSheetSubscription, ui.TabSheetConfiguration_1,
                              ui.TabSheetBRONDA, ui.TabSheetTAG, ui.TabSheetReset, ui.TabSheetManual})
            setTabShown(page, true);
        ui.ButtonAll_W->setVisible(true);
        for (QWidget* w :
             {static_cast<QWidget*>(ui.LabelTemperature), static_cast<QWidget*>(ui.EditTemperature),
              static_cast<QWidget*>(ui.ButtonTemperature_R), static_cast<QWidget*>(ui.LabelFeaturePack),
              static_cast<QWidget*>(ui.EditFeaturePack), static_cast<QWidget*>(ui.ComboBoxFeaturePack),
              static_cast<QWidget*>(ui.ButtonFeaturePack_R), static_cast<QWidget*>(ui.ButtonFeaturePack_W)})
            w->setVisible(true);
        markWrite(ui.ButtonFeaturePack_W, false);
        for (QWidget* w : {static_cast<QWidget*>(ui.EditNiveau), static_cast<QWidget*>(ui.ScrollBarNiveau),
                           static_cast<QWidget*>(ui.LabelNiveau), static_cast<QWidget*>(ui.LabelNiveauMin),
                           static_cast<QWidget*>(ui.LabelNiveauMax)})
            w->setEnabled(false);
        ui.ComboBoxRingType->clear();
        for (int i = 0; i < params::kRingTypeCount; ++i)
            ui.ComboBoxRingType->addItem(QString::fromLatin1(params::ringTypeName(i)));
        ui.ComboBoxRingType->setCurrentIndex(0);
    }

    // 5. Both views.
    ui.EditComPortConfig->setText(QStringLiteral("19200/8N1"));
    ui.Image5->setVisible(false);
    ui.Image6->setVisible(false);
    ui.pictureQLLumo->setVisible(true);

    // The component sweep: combo boxes off, push buttons on, check boxes
    // unchecked, edits emptied (their rules run on a change). The window's
    // own controls only: a dialog of the window (a production run's choices)
    // is no component of it.
    QWidget* own = ui.centralwidget;
    for (QComboBox* c : own->findChildren<QComboBox*>())
        c->setEnabled(false);
    for (QPushButton* b : own->findChildren<QPushButton*>())
        b->setEnabled(true);
    for (QCheckBox* c : own->findChildren<QCheckBox*>())
        if (c != ui.CheckBoxLogfile && c != ui.CheckBoxEasy && c != ui.CheckBoxVerifyWrite)
            c->setChecked(false);
    for (QLineEdit* e : own->findChildren<QLineEdit*>()) {
        if (e == ui.EditComPortConfig || e == ui.EditStatusBar)
            continue;
        if (qobject_cast<QComboBox*>(e->parentWidget()))
            continue; // the text field of an editable combo box is part of the combo box
        e->clear();
    }

    for (QScrollBar* s : {ui.ScrollBarLSVol, ui.ScrollBarSigVol, ui.ScrollBarMic, ui.ScrollBarBeep})
        s->setValue(s->minimum());
    for (QPushButton* b : {ui.ButtonAlarmNr_W, ui.ButtonPin_W, ui.ButtonAc_W, ui.ButtonPark_W,
                           ui.ButtonLsVol_W, ui.ButtonSari_W, ui.ButtonRangeAl_W, ui.ButtonOptionsBronda_W,
                           ui.ButtonBusyNo_W, ui.ButtonShocksBronda_W})
        markWrite(b, false);

    ui.ScrollBarShocksSecBronda->setEnabled(false);
    ui.EditShocksSecBronda->clear();
    ui.EditHorizontalSec->clear();
    ui.ScrollBarHorizontalSec->setEnabled(false);
    ui.ScrollBarHorizontalSec->setRange(params::kHorizontalSecondsMin, params::kHorizontalSecondsMax);
    ui.EditBusyTimer->clear();
    ui.ScrollBarBusyTimer->setEnabled(false);
    ui.ScrollBarBusyTimer->setRange(params::kBusyTimerMin, params::kBusyTimerMax);
    markWrite(ui.ButtonOffHook_W, false);

    ui.EditParkLen->setText(QStringLiteral("31"));
    ui.EditSariLen->clear();
    ui.ButtonProgrammerRes->setEnabled(false);

    ui.CheckBoxMicOffBronda->setVisible(false);
    for (QWidget* w :
         {static_cast<QWidget*>(ui.CheckBoxHospitalTarvoSoS), static_cast<QWidget*>(ui.GroupBoxOffHook),
          static_cast<QWidget*>(ui.ButtonOffHook_R), static_cast<QWidget*>(ui.ButtonOffHook_W),
          static_cast<QWidget*>(ui.RadioButtonOffHook_0), static_cast<QWidget*>(ui.RadioButtonOffHook_1),
          static_cast<QWidget*>(ui.RadioButtonOffHook_2), static_cast<QWidget*>(ui.RadioButtonOffHook_3)})
        w->setVisible(true);

    ui.EditConfirmation->setText(QStringLiteral("0"));
    ui.EditConfirmation->setVisible(false);
    ui.EditConfirmation->setEnabled(false);
    ui.CheckBoxConfirmation->setEnabled(true);
    ui.CheckBoxConfirmation->setVisible(true);
    ui.CheckBoxBatLowTarvoSoS->setVisible(true);
    ui.CheckBoxSilentAlarmTarvoSoS->setVisible(true);

    ui.Image3->setEnabled(false);
    ui.Image3->setVisible(false);
    ui.Image1->setEnabled(true);
    ui.Image1->setVisible(true);

    markWrite(ui.ButtonGroupRing_W, false);
    markWrite(ui.ButtonDialPause_W, false);

    ui.TemplateLaden->setEnabled(true);
    ui.KonfigLaden->setEnabled(true);
    ui.Speichernunter->setEnabled(true);

    // The window holds no parameter values now, so no group may be written
    // (write-all writes every group whose button is enabled): the write
    // buttons that the sweep enabled and the change rules above touched are
    // disabled too. A read or an edit enables them again.
    for (QPushButton* b : groupWriteButtons())
        markWrite(b, false);
}

// The editions differ in what the window shows: each feature package has its
// tabs and controls, listed here in one place. The identification decodes
// the package (the package list, the variant, the package number) and then
// runs this; the view setup has already run for the unit.
void TFormMain::applyEditionVisibility(conn::PackageKind kind) {
    using conn::PackageKind;
    // What every edition starts from: the package controls locked, the
    // BRONDA tab (in the full view), the busy handling, the confirmation, the
    // audio and option groups shown, the older options and the shock sensors
    // not offered.
    ui.ComboBoxFeaturePack->setEnabled(false);
    ui.ButtonFeaturePack_R->setEnabled(false);
    ui.EditFeaturePack->setEnabled(false);
    ui.ButtonFeaturePack_W->setVisible(false);
    markWrite(ui.ButtonFeaturePack_W, false);
    setTabShown(ui.TabSheetTrivane, false);
    if (!lumoView)
        setTabShown(ui.TabSheetBRONDA, true);
    setTabEnabled(ui.TabSheetBRONDA, true);
    ui.GroupBoxBusyHandling->setVisible(true);
    ui.CheckBoxConfirmation->setVisible(true);
    ui.CheckBoxConfirmation->setEnabled(true);
    ui.CheckBoxBeacon->setEnabled(false);
    ui.CheckBoxSMSonEvent->setEnabled(false);
    ui.CheckBoxSpecLocAl->setEnabled(false);
    ui.GroupBoxAudio->setVisible(true);
    ui.GroupBoxOptionsBronda->setVisible(true);
    ui.GroupBoxShocksBronda->setVisible(false);

    const int tagIndex = ui.PageControlMain->indexOf(ui.TabSheetTAG);
    switch (kind) {
    case PackageKind::None:
    case PackageKind::OutOfRange:
        return;
    case PackageKind::Basic:
        ui.PageControlMain->setTabText(tagIndex, tagTabCaption);
        return;
    default:
        break;
    }
    // The professional editions: the TAG tab says so, the shock sensors are offered.
    ui.PageControlMain->setTabText(tagIndex, text(TextKey::labelProVariant));
    ui.GroupBoxShocksBronda->setVisible(true);
    // The package can be chosen and written.
    auto unlockPackage = [this] {
        ui.ComboBoxFeaturePack->setEnabled(true);
        ui.EditFeaturePack->setEnabled(true);
        ui.ButtonFeaturePack_W->setVisible(true);
    };
    switch (kind) {
    case PackageKind::Gap:
        unlockPackage();
        break;
    case PackageKind::Orbex:
        // The older options tab instead of BRONDA, and a red window whose
        // title says that this program does not fit the unit.
        setTabShown(ui.TabSheetConfiguration_2, true);
        setTabEnabled(ui.TabSheetConfiguration_2, true);
        setTabShown(ui.TabSheetBRONDA, false);
        setTabEnabled(ui.TabSheetBRONDA, false);
        ui.CheckBoxBeacon->setEnabled(true);
        ui.CheckBoxSMSonEvent->setEnabled(true);
        ui.CheckBoxSpecLocAl->setEnabled(true);
        setWindowTitle(text(TextKey::labelTitel) +
                       QStringLiteral(" ERROR: this App does NOT fit with your device!"));
        {
            QPalette pal = palette();
            pal.setColor(QPalette::Window, colourOf(StatusColour::Red));
            setPalette(pal);
        }
        break;
    case PackageKind::Trivane:
    case PackageKind::Merida:
    case PackageKind::Zepra: {
        // The edition's own tab, captioned with its name in the package list;
        // the busy handling and the confirmation are not part of it. The DTMF
        // protocol, while on, locks the package.
        const int listIndex = conn::packageListIndex(kind);
        ui.PageControlMain->setTabText(ui.PageControlMain->indexOf(ui.TabSheetTrivane),
                                       ui.ComboBoxFeaturePack->itemText(listIndex));
        setTabShown(ui.TabSheetTrivane, true);
        ui.GroupBoxBusyHandling->setVisible(false);
        ui.CheckBoxConfirmation->setVisible(false);
        if (ui.CheckBoxTVProtokoll->isChecked()) {
            ui.GroupBoxTV->setEnabled(true);
        } else {
            ui.GroupBoxTV->setEnabled(false);
            unlockPackage();
        }
        break;
    }
    default: // an unknown odd or even package: nothing more
        break;
    }
}

std::vector<QPushButton*> TFormMain::groupWriteButtons() const {
    return {ui.ButtonAc_W,       ui.ButtonSari_W,     ui.ButtonPark_W,          ui.ButtonPli_W,
            ui.ButtonAlarmNr_W,  ui.ButtonPin_W,      ui.ButtonPCNr_W,          ui.ButtonBusyNo_W,
            ui.ButtonBusyNoLumo_W, ui.ButtonOffHook_W, ui.ButtonDialPause_W,    ui.ButtonLsVol_W,
            ui.ButtonGroupRing_W, ui.ButtonRangeAl_W, ui.ButtonOptionsBronda_W, ui.ButtonOptions_W,
            ui.ButtonShocksBronda_W, ui.ButtonShocks_W, ui.ButtonTV_W,          ui.ButtonPhrase_W,
            ui.ButtonFeaturePack_W};
}

void TFormMain::CheckBoxEasyClick() {
    const bool full = ui.CheckBoxEasy->isChecked();
    lumoView = !full;
    ViewSetup();
    ui.PageControlMain->setCurrentWidget(full ? ui.TabSheetConfiguration_1 : ui.TabSheetLumo);
}

void TFormMain::ButtonPrevClick() {
    const int n = ui.PageControlMain->count();
    if (n > 0)
        ui.PageControlMain->setCurrentIndex((ui.PageControlMain->currentIndex() + n - 1) % n);
}

void TFormMain::ButtonNextClick() {
    const int n = ui.PageControlMain->count();
    if (n > 0)
        ui.PageControlMain->setCurrentIndex((ui.PageControlMain->currentIndex() + 1) % n);
}

void TFormMain::Image2Click() {
    highBaud = false;
    ui.EditComPortConfig->setText(QStringLiteral("9600/8N1"));
}

void TFormMain::Image4Click() {
    highBaud = true;
    ui.EditComPortConfig->setText(QStringLiteral("19200/8N1"));
}
