// The subscription group on the offscreen window: typing rules, decoders and
// refused writes.
#include "ConnFixture.h"

#include "params/SubscriptionGroup.h"

#include <QApplication>
#include <QKeyEvent>

using conn::AnswerLine;

namespace {

// Builds a fresh form for each test and finds its subscription group, so tests can press keys in
// its edits and call its answer decoders directly.
class SubscriptionGroupTest : public ConnTest {
protected:
    void SetUp() override {
        ConnTest::SetUp();
        makeForm({QStringLiteral("ADVANCED")});
        group = form->findChild<CSubscriptionGroup*>();
        ASSERT_NE(group, nullptr);
    }
    // The group shows check results by painting an edit's Base palette colour red, green or white.
    QColor base(QWidget* w) const { return w->palette().color(QPalette::Base); }
    // Sends key presses that carry only text and no key code, so each character passes through the
    // edit's own input rules.
    void type(QLineEdit* edit, const QString& keys) {
        for (QChar ch : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    // Backspace is sent by key code, so the text shrinks as it would from the keyboard.
    void backspace(QLineEdit* edit) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }

    CSubscriptionGroup* group = nullptr;
};

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

} // namespace

TEST_F(SubscriptionGroupTest, SariTypingStatesAndColours) {
    auto& ui = form->ui;
    form->ui.SpeedButtonStart->setChecked(true);         // connected, for the write-button rule
    type(ui.EditSari, QStringLiteral("31a00000044320")); // the letter is not taken
    // Only the thirteen digits remain in the edit.
    EXPECT_EQ(ui.EditSari->text(), QStringLiteral("3100000044320"));
    // 13 characters: no check, derived fields empty, write not yet possible.
    EXPECT_TRUE(ui.EditSariLen->text().isEmpty());
    EXPECT_TRUE(ui.ShowSARI->text().isEmpty());
    EXPECT_TRUE(ui.EditSariCS->text().isEmpty());
    EXPECT_FALSE(ui.ButtonSari_W->isEnabled());
    EXPECT_TRUE(ui.ButtonSari_R->isEnabled());

    type(ui.EditSari, QStringLiteral("7")); // wrong check digit (6 is right)
    // The fourteenth character completes the entry: length 31, the digits and the computed check
    // fill at once.
    EXPECT_EQ(ui.EditSariLen->text(), QStringLiteral("31"));
    EXPECT_EQ(ui.ShowSARI->text(), QStringLiteral("00000044320"));
    EXPECT_EQ(ui.EditSariCS->text(), QStringLiteral("6"));
    // A mismatch paints the entry red and the computed check green, yet the write is enabled.
    EXPECT_EQ(base(ui.EditSari), kRed);
    EXPECT_EQ(base(ui.EditSariCS), kGreen);
    EXPECT_TRUE(ui.ButtonSari_W->isEnabled());

    backspace(ui.EditSari); // back to 13: white again, fields emptied
    EXPECT_EQ(base(ui.EditSari), kWhite);
    EXPECT_EQ(base(ui.EditSariCS), kWhite);
    EXPECT_TRUE(ui.ShowSARI->text().isEmpty());

    type(ui.EditSari, QStringLiteral("6*")); // the right digit; the 15th key is over the limit
    // Fourteen characters is the limit, so "*" is dropped.
    EXPECT_EQ(ui.EditSari->text(), QStringLiteral("31000000443206"));
    EXPECT_EQ(ui.EditSariCS->text(), QStringLiteral("6"));
    // A matching check leaves both edits white.
    EXPECT_EQ(base(ui.EditSari), kWhite);
    EXPECT_EQ(base(ui.EditSariCS), kWhite);
}

TEST_F(SubscriptionGroupTest, SariOffAndTheSariDecoder) {
    auto& ui = form->ui;
    ui.EditSari->setText(QStringLiteral("31000000443206"));
    // Checking SARI off disables and empties the entry and the shown SARI, and enables the write.
    ui.CheckBoxSariOff->setChecked(true);
    EXPECT_FALSE(ui.EditSari->isEnabled());
    EXPECT_TRUE(ui.EditSari->text().isEmpty());
    EXPECT_TRUE(ui.ShowSARI->text().isEmpty());
    EXPECT_TRUE(ui.ButtonSari_W->isEnabled());

    // A unit that holds a SARI is not off: the box follows the unit.
    EXPECT_EQ(group->sariAnswer(AnswerLine("r 0 1234")), AnswerEnd::Done);
    EXPECT_FALSE(ui.CheckBoxSariOff->isChecked());
    EXPECT_TRUE(ui.EditSari->isEnabled());
    EXPECT_EQ(ui.ShowSARI->text(), QStringLiteral("00000044320"));
    EXPECT_EQ(ui.EditSariCS->text(), QStringLiteral("6"));
    EXPECT_EQ(ui.EditSariLen->text(), QStringLiteral("31"));
    // After the unit's answer, the read and write buttons are both disabled.
    EXPECT_FALSE(ui.ButtonSari_R->isEnabled());
    EXPECT_FALSE(ui.ButtonSari_W->isEnabled());

    // An empty answer sets SARI off and empties the derived fields.
    EXPECT_EQ(group->sariAnswer(AnswerLine("r 0")), AnswerEnd::Done);
    EXPECT_TRUE(ui.CheckBoxSariOff->isChecked());
    EXPECT_FALSE(ui.EditSari->isEnabled());
    EXPECT_TRUE(ui.ShowSARI->text().isEmpty());
    EXPECT_TRUE(ui.EditSariLen->text().isEmpty());

    // A failed answer returns Stop and leaves the box as it was.
    EXPECT_EQ(group->sariAnswer(AnswerLine("r 1")), AnswerEnd::Stop);
    EXPECT_TRUE(ui.CheckBoxSariOff->isChecked());
}

TEST_F(SubscriptionGroupTest, ASariShownByAFileEnablesItsWrite) {
    auto& ui = form->ui;
    ui.ShowSARI->setText(QStringLiteral("00000044320")); // disconnected: nothing to write to
    EXPECT_FALSE(ui.ButtonSari_W->isEnabled());
    ui.ShowSARI->clear();
    form->ui.SpeedButtonStart->setChecked(true);
    ui.ShowSARI->setText(QStringLiteral("00000044320"));
    EXPECT_TRUE(ui.ButtonSari_W->isEnabled());
    EXPECT_TRUE(ui.ButtonSari_R->isEnabled());
    // The unit's SARI shown by the decoder leaves the pair off.
    EXPECT_EQ(group->sariAnswer(AnswerLine("r 0 2345")), AnswerEnd::Done);
    EXPECT_FALSE(ui.ButtonSari_W->isEnabled());
    // Emptied, it enables nothing.
    ui.CheckBoxSariOff->setChecked(true);
    // The write mark is cleared first, so only the emptied text decides the button's state.
    form->markWrite(ui.ButtonSari_W, false);
    ui.ShowSARI->clear();
    EXPECT_FALSE(ui.ButtonSari_W->isEnabled());
}

TEST_F(SubscriptionGroupTest, ParkDecoderInBothViews) {
    auto& ui = form->ui;
    // Full view, a PARK present: the fields fill, the restart is not usable, page moves on.
    ui.PageControlMain->setCurrentWidget(ui.TabSheetSubscription);
    ui.ButtonTagRes->setEnabled(true);
    EXPECT_EQ(group->parkAnswer(AnswerLine("r 0 9ABCDEF0")), AnswerEnd::Done);
    EXPECT_EQ(ui.EditParkHex->text(), QStringLiteral("9ABCDEF0"));
    EXPECT_EQ(ui.EditPark->text(), QStringLiteral("15274675700"));
    EXPECT_EQ(ui.EditParkCS->text(), QStringLiteral("5"));
    EXPECT_FALSE(ui.ButtonTagRes->isEnabled());
    // With a PARK present, the main page moves to the first configuration tab and the PARK read is
    // disabled.
    EXPECT_EQ(ui.PageControlMain->currentWidget(), ui.TabSheetConfiguration_1);
    EXPECT_FALSE(ui.ButtonPark_R->isEnabled());

    // No PARK: the text labelStatus8, the restart usable, the subscription page shown.
    EXPECT_EQ(group->parkAnswer(AnswerLine("r 0")), AnswerEnd::Done);
    EXPECT_EQ(ui.EditParkHex->text(), text(TextKey::labelStatus8));
    EXPECT_EQ(ui.EditPark->text(), QStringLiteral("15274675700")); // left as it was
    EXPECT_TRUE(ui.ButtonTagRes->isEnabled());
    EXPECT_EQ(ui.PageControlMain->currentWidget(), ui.TabSheetSubscription);

    // Lumo view.
    ui.CheckBoxEasy->setChecked(false);
    ASSERT_TRUE(form->lumoView);
    EXPECT_EQ(group->parkAnswer(AnswerLine("r 0")), AnswerEnd::Done);
    EXPECT_EQ(ui.EditParkHexLumo->text(), text(TextKey::labelStatus8));
    EXPECT_TRUE(ui.ButtonTagResLumo->isEnabled());
    EXPECT_EQ(group->parkAnswer(AnswerLine("r 0 00001234")), AnswerEnd::Done);
    EXPECT_EQ(ui.EditParkHexLumo->text(), QStringLiteral("00001234"));
    EXPECT_EQ(ui.EditPark->text(), QStringLiteral("00000044320"));
    EXPECT_EQ(ui.EditParkCS->text(), QStringLiteral("6"));
    EXPECT_FALSE(ui.ButtonTagResLumo->isEnabled());

    // An answer of "= ?" returns Stop and leaves the Lumo hex field unchanged.
    EXPECT_EQ(group->parkAnswer(AnswerLine("= ?")), AnswerEnd::Stop);
    EXPECT_EQ(ui.EditParkHexLumo->text(), QStringLiteral("00001234"));
}

TEST_F(SubscriptionGroupTest, AcDecoderAndRules) {
    auto& ui = form->ui;
    // Upper-case F and blanks are dropped, so "FFFF F123" shows "123".
    EXPECT_EQ(group->acAnswer(AnswerLine("r 0 FFFF F123")), AnswerEnd::Done);
    EXPECT_EQ(ui.EditAc->text(), QStringLiteral("123"));
    // After the decoder both AC buttons are disabled; checking the factory box enables them again.
    EXPECT_FALSE(ui.ButtonAc_R->isEnabled());
    EXPECT_FALSE(ui.ButtonAc_W->isEnabled());
    ui.CheckBoxACFactory->setChecked(true);
    EXPECT_TRUE(ui.ButtonAc_R->isEnabled());
    EXPECT_TRUE(ui.ButtonAc_W->isEnabled());
}

TEST_F(SubscriptionGroupTest, WritesOfValuesThatDoNotFitSendNothing) {
    auto& ui = form->ui;
    struct Case {
        QLineEdit* edit;
        QString text;
        std::function<void()> write;
    } cases[] = {
        {ui.EditAc, QStringLiteral("12'45"), [&] { group->acWrite(); }},
        {ui.EditAc, QStringLiteral("123456789"), [&] { group->acWrite(); }},
        {ui.ShowSARI, QStringLiteral("0000009432"), [&] { group->sariWrite(); }},
    };
    for (const auto& c : cases) {
        // The outstanding text and status bar are cleared for each case, so the checks see only
        // this write.
        form->connection->outstanding().text.clear();
        form->ui.EditStatusBar->clear();
        c.edit->setText(c.text);
        c.write();
        // No command is queued; the status turns red, and both the status bar and the debug log
        // name the refused text.
        EXPECT_TRUE(form->connection->outstanding().text.empty()) << c.text.toStdString();
        EXPECT_EQ(form->statusColour(), StatusColour::Red);
        EXPECT_TRUE(form->ui.EditStatusBar->text().contains(c.text))
            << form->ui.EditStatusBar->text().toStdString();
        EXPECT_NE(debugText().find(c.text.toStdString()), std::string::npos);
    }
    // SARI on with nothing typed would write SARI 0.
    ui.ShowSARI->clear();
    ui.CheckBoxSariOff->setChecked(false);
    form->connection->outstanding().text.clear();
    group->sariWrite();
    EXPECT_TRUE(form->connection->outstanding().text.empty());
}
