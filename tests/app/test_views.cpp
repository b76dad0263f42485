// The view setup of the two operating modes and CheckBoxEasy.
#include "AppFixture.h"

#include <QSignalSpy>

namespace {
// Collects the object names of the pages whose tab is visible, in the tab widget's order. Hidden
// pages stay in PageControlMain, so the result depends on both visibility and order. The Lumo
// view, for example, yields {"TabSheetPC_COM", "TabSheetLumo"}.
QStringList shownTabs(const TFormMain& form) {
    QStringList out;
    for (int i = 0; i < form.ui.PageControlMain->count(); ++i)
        if (form.ui.PageControlMain->isTabVisible(i))
            out << form.ui.PageControlMain->widget(i)->objectName();
    return out;
}
// The pages the full view shows, in PageControlMain order. TabSheetConfiguration_2,
// TabSheetTrivane and TabSheetLumo are absent, so the full view is expected to keep those three
// tabs hidden.
const QStringList kFullTabs = {"TabSheetPC_COM", "TabSheetSubscription", "TabSheetConfiguration_1",
                               "TabSheetBRONDA", "TabSheetTAG",          "TabSheetReset",
                               "TabSheetManual"};
} // namespace

// With no start switches, makeForm gives the Lumo view: only two tabs, CheckBoxEasy unchecked, and
// the write-all button, log box and special audio group hidden.
TEST_F(AppTest, StartInTheLumoView) {
    auto form = makeForm();
    EXPECT_EQ(shownTabs(*form), (QStringList{"TabSheetPC_COM", "TabSheetLumo"}));
    EXPECT_FALSE(form->ui.CheckBoxEasy->isChecked());
    EXPECT_TRUE(form->ui.ButtonAll_W->isHidden());
    EXPECT_TRUE(form->ui.CheckBoxLogfile->isHidden());
    EXPECT_TRUE(form->ui.GroupBoxAudioSpecial->isHidden());
    // Captions copied to the Lumo tab, battery field in the window colour.
    EXPECT_EQ(form->ui.LabelPhraseLumo->text(), QLatin1String("Sprache"));
    EXPECT_EQ(form->ui.LabelBatteryLumo->text(), QLatin1String("Akku"));
    EXPECT_EQ(form->ui.ButtonBatteryLumo_R->text(), QLatin1String("Akku lesen"));
    // The battery edit is painted in the window's background colour rather than the usual edit
    // base colour, so it reads as a display field.
    EXPECT_EQ(form->ui.EditBatteryLumo->palette().color(QPalette::Base),
              form->palette().color(QPalette::Window));
}

// The "ADVANCED" switch starts in the full view. A checked CheckBoxEasy goes with the full view,
// and an unchecked one with the Lumo view.
TEST_F(AppTest, StartInTheFullView) {
    auto form = makeForm({QStringLiteral("ADVANCED")});
    EXPECT_EQ(shownTabs(*form), kFullTabs);
    EXPECT_TRUE(form->ui.CheckBoxEasy->isChecked());
    EXPECT_FALSE(form->ui.ButtonAll_W->isHidden());
    for (QWidget* w : {static_cast<QWidget*>(form->ui.EditTemperature),
                       static_cast<QWidget*>(form->ui.ComboBoxFeaturePack),
                       static_cast<QWidget*>(form->ui.ButtonFeaturePack_W)})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    // The level controls start disabled even in the full view.
    EXPECT_FALSE(form->ui.EditNiveau->isEnabled());
    EXPECT_FALSE(form->ui.ScrollBarNiveau->isEnabled());
    EXPECT_FALSE(form->ui.LabelNiveauMax->isEnabled());
}

// The window is filled with values and altered states while in the Lumo view. Checking
// CheckBoxEasy must then clear the values and reset the limits and enabled states, while leaving
// the port and status settings alone.
TEST_F(AppTest, CheckingEasyGivesTheCleanFullView) {
    auto form = makeForm();
    // Values a device or a file left in the window.
    form->ui.EditAc->setText(QStringLiteral("1234"));
    form->ui.EditAlarmNrLumo->setText(QStringLiteral("112"));
    form->ui.CheckBoxShocks1->setChecked(true);
    form->ui.ScrollBarLSVol->setValue(5);
    form->ui.ScrollBarBusyTimer->setRange(0, 5000);
    form->markWrite(form->ui.ButtonAlarmNr_W, true);
    form->ui.ButtonAc_R->setEnabled(false);
    form->ui.ComboBoxComPort->setEditText(QStringLiteral("/dev/pts/3"));
    form->ui.EditStatusBar->setText(QStringLiteral("status"));
    form->highBaud = false;
    // The spies are created only after the values are filled in, so their counts cover the view
    // switch alone.
    QSignalSpy acChanged(form->ui.EditAc, &QLineEdit::textChanged);
    QSignalSpy shocksChanged(form->ui.CheckBoxShocks1, &QCheckBox::toggled);

    // The switch runs inside the toggled signal, so the checks below can follow at once.
    form->ui.CheckBoxEasy->setChecked(true);

    EXPECT_FALSE(form->lumoView);
    EXPECT_EQ(shownTabs(*form), kFullTabs);
    // After the switch the first configuration page is shown, not the port page that is shown at
    // start.
    EXPECT_EQ(form->ui.PageControlMain->currentWidget(), form->ui.TabSheetConfiguration_1);
    EXPECT_TRUE(form->ui.EditAc->text().isEmpty());
    EXPECT_TRUE(form->ui.EditAlarmNrLumo->text().isEmpty());
    EXPECT_FALSE(form->ui.CheckBoxShocks1->isChecked());
    EXPECT_EQ(acChanged.count(), 1); // the edits' change rules ran
    EXPECT_EQ(shocksChanged.count(), 1);
    EXPECT_EQ(form->ui.ScrollBarLSVol->value(), 0);
    // The range the test widened to 0..5000 returns to 25..1280, the same limits
    // ScrollBarsHaveTheirLimits expects, and the bar is left disabled until values arrive.
    EXPECT_EQ(form->ui.ScrollBarBusyTimer->minimum(), 25);
    EXPECT_EQ(form->ui.ScrollBarBusyTimer->maximum(), 1280);
    EXPECT_FALSE(form->ui.ScrollBarBusyTimer->isEnabled());
    // A write button that markWrite had enabled is disabled again.
    EXPECT_FALSE(form->ui.ButtonAlarmNr_W->isEnabled());
    // No write button of a group is left enabled: the window holds no values.
    for (QPushButton* b : form->groupWriteButtons())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The read button the test disabled is usable again. After the sweep reads stay possible while
    // writes do not.
    EXPECT_TRUE(form->ui.ButtonAc_R->isEnabled());
    EXPECT_FALSE(form->ui.ButtonProgrammerRes->isEnabled());
    EXPECT_FALSE(form->ui.ComboBoxRingType->isEnabled());
    // The ring type list is refilled with its four entries, the first one selected, and left
    // disabled.
    EXPECT_EQ(form->ui.ComboBoxRingType->count(), 4);
    EXPECT_EQ(form->ui.ComboBoxRingType->currentIndex(), 0);
    EXPECT_EQ(form->ui.ComboBoxRingType->itemText(0), QLatin1String("Beep, 2 kHz, once"));
    EXPECT_EQ(form->ui.ComboBoxRingType->itemText(3), QLatin1String("Beep, 1 kHz, quick"));
    // These two fields get default texts rather than being emptied. The confirmation edit stays
    // hidden behind its checkbox.
    EXPECT_EQ(form->ui.EditParkLen->text(), QLatin1String("31"));
    EXPECT_EQ(form->ui.EditConfirmation->text(), QLatin1String("0"));
    EXPECT_TRUE(form->ui.EditConfirmation->isHidden());
    EXPECT_FALSE(form->ui.CheckBoxConfirmation->isHidden());
    // The sweep leaves these alone.
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("status"));
    EXPECT_EQ(form->ui.EditComPortConfig->text(), QLatin1String("19200/8N1"));
    EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String("/dev/pts/3"));
    EXPECT_TRUE(form->highBaud);
    EXPECT_TRUE(form->ui.CheckBoxEasy->isChecked());
}

// The reverse switch: leaving the full view clears the Lumo fields and shows the Lumo page.
TEST_F(AppTest, UncheckingEasyReturnsToTheLumoView) {
    auto form = makeForm({QStringLiteral("ADVANCED")});
    // Values placed in Lumo fields before the switch must be gone afterwards.
    form->ui.EditBusyNoTwoLumo->setText(QStringLiteral("0815"));
    form->ui.CheckBoxAlarmNrLumo->setChecked(true);
    form->ui.CheckBoxEasy->setChecked(false);
    EXPECT_TRUE(form->lumoView);
    EXPECT_EQ(shownTabs(*form), (QStringList{"TabSheetPC_COM", "TabSheetLumo"}));
    EXPECT_EQ(form->ui.PageControlMain->currentWidget(), form->ui.TabSheetLumo);
    EXPECT_TRUE(form->ui.EditBusyNoTwoLumo->text().isEmpty());
    EXPECT_FALSE(form->ui.CheckBoxAlarmNrLumo->isChecked());
    EXPECT_TRUE(form->ui.ButtonAll_W->isHidden());
}

// The "LOGFILE" switch shows and checks the log checkbox and shows the special audio group. Both
// survive the change to the full view.
TEST_F(AppTest, LogfileSwitchShowsTheLogBoxAndSpecialAudioInBothViews) {
    auto form = makeForm({QStringLiteral("LOGFILE")});
    EXPECT_FALSE(form->ui.CheckBoxLogfile->isHidden());
    EXPECT_TRUE(form->ui.CheckBoxLogfile->isChecked());
    EXPECT_FALSE(form->ui.GroupBoxAudioSpecial->isHidden());
    form->ui.CheckBoxEasy->setChecked(true);
    EXPECT_FALSE(form->ui.CheckBoxLogfile->isHidden());
    EXPECT_TRUE(form->ui.CheckBoxLogfile->isChecked());
    EXPECT_FALSE(form->ui.GroupBoxAudioSpecial->isHidden());
    // Unchecked by the technician: the next view setup hides it again.
    form->ui.CheckBoxLogfile->setChecked(false);
    // ViewSetup is called directly here. Whether the log box is shown follows its checked state at
    // that moment, not the start switch.
    form->ViewSetup();
    EXPECT_TRUE(form->ui.CheckBoxLogfile->isHidden());
    EXPECT_FALSE(form->ui.CheckBoxLogfile->isChecked());
    EXPECT_TRUE(form->ui.GroupBoxAudioSpecial->isHidden());
}
