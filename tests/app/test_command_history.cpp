// The session history of the manual command line: what is kept, walking it
// with Up and Down, Enter as the send key, and its place in the window.
#include "AppFixture.h"
#include "app/CommandHistory.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class HistoryTest : public AppTest {
protected:
    // Sends text the way a technician does: types it and presses Enter.
    void send(const QString& text) {
        edit.setText(text);
        QTest::keyClick(&edit, Qt::Key_Return);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&edit, k, mods); }

    TApplication* app = testApplication(); // before the widgets
    QLineEdit edit;
    QPushButton button;
    TCommandHistory history{&edit, &button};
    int clicks = 0;
    QMetaObject::Connection counter = QObject::connect(&button, &QPushButton::clicked, [this] { ++clicks; });
};

TEST_F(HistoryTest, KeepsSentCommandsWithoutBlanksOrRepeats) {
    for (const char* text : {"c 1b", "c 34", "c 34", "", "   ", "c 67 33", "c 1b"})
        send(QString::fromLatin1(text));
    EXPECT_EQ(clicks, 7); // Enter sends every time, blank or not: the click decides what follows
    EXPECT_EQ(history.entries(), (QStringList{"c 1b", "c 34", "c 67 33", "c 1b"}));

    for (int i = 0; i < TCommandHistory::kCapacity + 10; ++i)
        history.record(QString::number(i));
    ASSERT_EQ(history.entries().size(), TCommandHistory::kCapacity);
    EXPECT_EQ(history.entries().first(), QString::number(10));
}

TEST_F(HistoryTest, UpAndDownWalkTheHistoryAndGiveBackTheTypedLine) {
    for (const char* text : {"c 1b", "c 34", "c 67 33"})
        send(QString::fromLatin1(text));
    // The command just sent still stands in the edit: the first Up skips it.
    key(Qt::Key_Up);
    EXPECT_EQ(edit.text(), "c 34");
    key(Qt::Key_Up);
    EXPECT_EQ(edit.text(), "c 1b");
    key(Qt::Key_Up); // oldest: stays
    EXPECT_EQ(edit.text(), "c 1b");
    EXPECT_EQ(edit.cursorPosition(), 4);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(edit.text(), "c 67 33");
    key(Qt::Key_Down); // past the newest: the line as it was before Up
    EXPECT_EQ(edit.text(), "c 67 33");

    // A half-typed line comes back after a look into the history.
    edit.setText("c 66 3");
    key(Qt::Key_Up);
    EXPECT_EQ(edit.text(), "c 67 33");
    key(Qt::Key_Down);
    EXPECT_EQ(edit.text(), "c 66 3");
    key(Qt::Key_Down);
    EXPECT_EQ(edit.text(), "c 66 3");

    // Sending from the middle of the history starts again below the newest.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(edit.text(), "c 34");
    QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(history.entries().last(), "c 34");
    edit.clear();
    key(Qt::Key_Up);
    EXPECT_EQ(edit.text(), "c 34");
}

TEST_F(HistoryTest, EmptyHistoryModifiedArrowsAndDisabledButtonChangeNothing) {
    edit.setText("c 4");
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_EQ(edit.text(), "c 4");

    send("c 1b");
    edit.setText("c 4");
    edit.setCursorPosition(0);
    key(Qt::Key_Up, Qt::ShiftModifier); // the edit's own selection key
    EXPECT_EQ(edit.text(), "c 4");

    button.setEnabled(false);
    send("c 34");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(history.entries(), QStringList{"c 1b"});
}

// In the window: Enter in the command line presses the send button, and the
// command comes back with Up.
TEST_F(AppTest, ManualCommandLineOfTheWindowKeepsItsHistory) {
    auto form = makeForm({QStringLiteral("ADVANCED")});
    QLineEdit* edit = form->ui.EditManualCommand;
    int clicks = 0;
    QObject::connect(form->ui.ButtonManualCommand, &QPushButton::clicked, [&] { ++clicks; });
    for (const char* text : {"c 1b", "c 34"}) {
        edit->setText(QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_EQ(clicks, 2);
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "c 34");
    form->ui.ButtonManualCommand->click(); // a mouse click is recorded too
    edit->setText("c 67 33");
    form->ui.ButtonManualCommand->click();
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "c 34");
}

} // namespace
