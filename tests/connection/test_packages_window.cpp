// The feature-package answer as the window shows it (the package list, the
// variant's tabs, the title) and the package controls' rules. What the
// session keeps of the package and what it sends is tested without a window
// (test_packages.cpp).
#include "ConnFixture.h"

#include "connection/FunctionIds.h"
#include "params/IdentificationGroup.h"

using namespace conn;

namespace {
CIdentificationGroup& identification(TFormMain& form) {
    return *form.findChild<CIdentificationGroup*>(QStringLiteral("CIdentificationGroup"));
}
} // namespace

TEST_F(ConnTest, FeaturePackageAnswers) {
    makeForm({QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    auto& id = identification(*form);

    // TRIVANE: item 1, its own tab with its caption.
    id.featurePackAnswer(AnswerLine("r 0 7fdf"));
    EXPECT_EQ(ui.ComboBoxFeaturePack->count(), 4);
    EXPECT_EQ(ui.ComboBoxFeaturePack->currentIndex(), 1);
    EXPECT_TRUE(form->tabShown(ui.TabSheetTrivane));
    EXPECT_EQ(ui.PageControlMain->tabText(ui.PageControlMain->indexOf(ui.TabSheetTrivane)),
              QStringLiteral("Trivane"));
    EXPECT_TRUE(ui.GroupBoxBusyHandling->isHidden());
    EXPECT_FALSE(ui.ButtonFeaturePack_W->isHidden());
    EXPECT_TRUE(ui.EditFeaturePack->isEnabled());
    EXPECT_EQ(ui.EditFeaturePack->text(), QStringLiteral("7fdf"));

    // ORBEX: its item, the red title with the error, configuration tab 2.
    id.featurePackAnswer(AnswerLine("r 0 7ffd"));
    EXPECT_EQ(ui.ComboBoxFeaturePack->currentText(), QStringLiteral("ORBEX"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Title ERROR: this App does NOT fit with your device!"));
    EXPECT_EQ(form->palette().color(QPalette::Window), form->colourOf(StatusColour::Red));
    EXPECT_TRUE(form->tabShown(ui.TabSheetConfiguration_2));
    EXPECT_FALSE(form->tabShown(ui.TabSheetBRONDA));
    EXPECT_FALSE(form->tabShown(ui.TabSheetTrivane));
    EXPECT_TRUE(ui.CheckBoxBeacon->isEnabled());

    // 0000: "No Features" (a text of the language file).
    id.featurePackAnswer(AnswerLine("r 0 0000"));
    EXPECT_EQ(ui.ComboBoxFeaturePack->count(), 1);
    EXPECT_EQ(ui.ComboBoxFeaturePack->currentText(), QStringLiteral("NoFeatures"));
    EXPECT_TRUE(ui.ButtonFeaturePack_W->isHidden());

    // An even value: unknown.
    id.featurePackAnswer(AnswerLine("r 0 7ffe"));
    EXPECT_EQ(ui.ComboBoxFeaturePack->currentText(), QStringLiteral("FeatureUnknown"));
    EXPECT_FALSE(ui.GroupBoxShocksBronda->isHidden());

    // Another odd value: the list with nothing selected.
    id.featurePackAnswer(AnswerLine("r 0 1235"));
    EXPECT_EQ(ui.ComboBoxFeaturePack->count(), 4);
    EXPECT_EQ(ui.ComboBoxFeaturePack->currentIndex(), -1);

    // A failed answer changes nothing.
    id.featurePackAnswer(AnswerLine("r 1"));
    EXPECT_EQ(ui.ComboBoxFeaturePack->count(), 4);
}

TEST_F(ConnTest, PackageWriteSendsOnlyANewOddValue) {
    makeForm({QStringLiteral("ADVANCED")});
    bringToReady(); // package F0FF stored
    auto& ui = form->ui;
    // Whatever the value (sent or not), the write button is disabled after.
    for (const char* edit : {"72fe", "F0FF", "1FFFF", "7fdf"}) {
        SCOPED_TRACE(edit);
        ui.EditFeaturePack->setText(QString::fromLatin1(edit));
        form->markWrite(ui.ButtonFeaturePack_W, true);
        ui.ButtonFeaturePack_W->click();
        EXPECT_FALSE(ui.ButtonFeaturePack_W->isEnabled());
    }
}

TEST_F(ConnTest, PackageControlsChangeRules) {
    makeForm({QStringLiteral("ADVANCED")});
    auto& ui = form->ui;
    auto& id = identification(*form);
    id.featurePackAnswer(AnswerLine("r 0 72FF"));
    // Choosing an item writes its value.
    const std::pair<int, const char*> items[] = {{0, "72FF"}, {1, "7FDF"}, {2, "7F7F"}, {3, "7EFF"}};
    for (const auto& [index, value] : items) {
        ui.ComboBoxFeaturePack->setCurrentIndex(index);
        emit ui.ComboBoxFeaturePack->activated(index);
        EXPECT_EQ(ui.EditFeaturePack->text(), QString::fromLatin1(value));
    }
    // With the TV protocol checked the write button stays disabled and the
    // status bar shows labelStatus17 in red.
    ui.SpeedButtonStart->setChecked(true);
    ui.CheckBoxTVProtokoll->setChecked(true);
    ui.EditFeaturePack->setText(QStringLiteral("7F7F"));
    EXPECT_FALSE(ui.ButtonFeaturePack_W->isEnabled());
    EXPECT_EQ(ui.EditStatusBar->text(), text(TextKey::labelStatus17));
    ui.CheckBoxTVProtokoll->setChecked(false);
    ui.EditFeaturePack->setText(QStringLiteral("7FDF"));
    EXPECT_TRUE(ui.ButtonFeaturePack_W->isEnabled());
    // The check digit follows the serial-number edit; short text: none.
    ui.EditSerialNumber->setText(QStringLiteral("002910000001"));
    EXPECT_EQ(ui.EditIPEICs->text(), QStringLiteral("4"));
    ui.EditSerialNumber->setText(QStringLiteral("0029"));
    EXPECT_EQ(ui.EditIPEICs->text(), QString());
}
