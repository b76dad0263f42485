// Typing limits of the edits: which edit has which limit, and that the limits
// hold for every way of entering text (keys, Ctrl+V, Shift+Insert, Paste in the
// context menu, drag-and-drop, input-method commits) while text set from code
// is never cut.
#include "AppFixture.h"
#include "app/InputRules.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// --- Entering text into an edit, one function per way --------------------------------------------

void setClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void pasteCtrlV(QLineEdit* edit, const QString& text) {
    setClipboard(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

void pasteShiftInsert(QLineEdit* edit, const QString& text) {
    setClipboard(text);
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
}

// Opens the edit's context menu as a right-click does; the open menu or nullptr.
QMenu* openContextMenu(QLineEdit* edit) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(edit, &event);
    for (QMenu* menu : edit->findChildren<QMenu*>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

void closeMenu(QMenu* menu) {
    menu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void pasteFromMenu(QLineEdit* edit, const QString& text) {
    setClipboard(text);
    QMenu* menu = openContextMenu(edit);
    ASSERT_NE(menu, nullptr);
    QAction* paste = TKeyFilter::pasteAction(menu);
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    closeMenu(menu);
}

// The point behind the edit's text, where a drop appends.
QPoint endOfEdit(const QLineEdit* edit) {
    return QPoint(edit->width() - 2, edit->height() / 2);
}

// A drag from another program: it enters the edit, moves over it and is dropped
// (the edit takes a drop only after it took the entering drag).
void dropText(QLineEdit* edit, const QString& text, const std::function<void()>& whileDragging) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(endOfEdit(edit), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    QDragMoveEvent move(endOfEdit(edit), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &move);
    if (whileDragging)
        whileDragging();
    QDropEvent drop(endOfEdit(edit), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &drop);
}

void dropText(QLineEdit* edit, const QString& text) {
    dropText(edit, text, nullptr);
}

void commitFromInputMethod(QLineEdit* edit, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(edit, &event);
}

struct Way {
    const char* name;
    void (*enter)(QLineEdit*, const QString&);
    bool replacesSelection; // a drop lands at the drop point and replaces nothing
};
const Way kWays[] = {
    {"Ctrl+V", pasteCtrlV, true},
    {"Shift+Insert", pasteShiftInsert, true},
    {"context menu Paste", pasteFromMenu, true},
    {"drop", dropText, false},
    {"input method", commitFromInputMethod, true},
};

// Three limited edits as the window definition gives them, and one without limits.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApplication();
        root = std::make_unique<QWidget>();
        root->resize(400, 200);
        pin = addEdit("pin", 4, "digits");
        dial = addEdit("dial", 6, "dial");
        plain = addEdit("plain", 5, nullptr);
        unlimited = addEdit("free", -1, nullptr);
        filter.installOn(root.get());
        root->show();
    }
    QLineEdit* addEdit(const char* name, int maxLength, const char* keys) {
        auto* edit = new QLineEdit(root.get());
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(10, 10 + 40 * int(edits.size()), 200, 30);
        if (maxLength >= 0)
            edit->setProperty("tarvoMaxLength", maxLength);
        if (keys)
            edit->setProperty("tarvoKeys", QLatin1String(keys));
        edits[name] = edit;
        return edit;
    }

    TKeyFilter filter;
    std::unique_ptr<QWidget> root;
    std::map<std::string, QLineEdit*> edits;
    QLineEdit* pin = nullptr;
    QLineEdit* dial = nullptr;
    QLineEdit* plain = nullptr;
    QLineEdit* unlimited = nullptr;
};

} // namespace

TEST_F(InputTest, EveryWayOfEnteringTextKeepsTheLimitsAndRefusesWhatBreaksThemWhole) {
    const struct {
        const char* edit;
        const char* before;
        const char* entered;
        const char* after;
    } cases[] = {
        {"pin", "12", "34", "1234"},            // fills the edit exactly
        {"pin", "12", "345", "12"},             // one too many: refused whole, not cut
        {"pin", "12", "3a", "12"},              // a character the edit does not take
        {"pin", "12", "3\n", "12"},             // a line end from a copied cell
        {"dial", "", "0*1#", "0*1#"},           // the characters of a number to dial
        {"dial", "", "0 1", ""},                // a blank is not one of them
        {"plain", "", "ab", "ab"},              // any character, entered once
        {"plain", "ab", "c#d", "abc#d"},        // up to the maximum length
        {"plain", "ab", "cdef", "ab"},          // beyond it
        {"free", "", "c 67 34 x", "c 67 34 x"}, // an edit without limits takes anything
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            QLineEdit* edit = edits.at(c.edit);
            edit->setText(QLatin1String(c.before));
            way.enter(edit, QLatin1String(c.entered));
            EXPECT_EQ(edit->text(), QLatin1String(c.after))
                << way.name << ": " << c.edit << " \"" << c.before << "\" + \"" << c.entered << '"';
        }
    }
}

TEST_F(InputTest, SelectedTextGivesWayExceptToADrop) {
    for (const Way& way : kWays) {
        pin->setText(QStringLiteral("1234"));
        pin->selectAll();
        way.enter(pin, QStringLiteral("56"));
        EXPECT_EQ(pin->text(), way.replacesSelection ? QLatin1String("56") : QLatin1String("1234"))
            << way.name;
    }
}

TEST_F(InputTest, TextFromCodeIsNeverCutButNothingMoreCanBeEntered) {
    pin->setText(QStringLiteral("123456")); // a decoder or a loaded file
    EXPECT_EQ(pin->text(), QLatin1String("123456"));
    for (const Way& way : kWays) {
        way.enter(pin, QStringLiteral("7"));
        EXPECT_EQ(pin->text(), QLatin1String("123456")) << way.name;
    }
    QTest::keyClick(pin, Qt::Key_Backspace);
    EXPECT_EQ(pin->text(), QLatin1String("12345"));
    // In a full edit too, backspace and delete work.
    pin->setText(QStringLiteral("1234"));
    QTest::keyClick(pin, Qt::Key_Backspace);
    QTest::keyClick(pin, Qt::Key_Home);
    QTest::keyClick(pin, Qt::Key_Delete);
    EXPECT_EQ(pin->text(), QLatin1String("23"));
}

TEST_F(InputTest, ContextMenuPasteIsGreyedOutWhenTheClipboardDoesNotFit) {
    pin->setText(QStringLiteral("12"));
    const struct {
        const char* clipboard;
        bool enabled;
    } cases[] = {{"34", true}, {"345", false}, {"3x", false}};
    for (const auto& c : cases) {
        setClipboard(QLatin1String(c.clipboard));
        QMenu* menu = openContextMenu(pin);
        ASSERT_NE(menu, nullptr);
        QAction* paste = TKeyFilter::pasteAction(menu);
        ASSERT_NE(paste, nullptr);
        EXPECT_EQ(paste->isEnabled(), c.enabled) << c.clipboard;
        closeMenu(menu);
    }

    // The clipboard changes while the menu is open: checked again when chosen.
    setClipboard(QStringLiteral("3"));
    QMenu* menu = openContextMenu(pin);
    ASSERT_NE(menu, nullptr);
    QAction* paste = TKeyFilter::pasteAction(menu);
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    setClipboard(QStringLiteral("34567"));
    paste->trigger();
    EXPECT_EQ(pin->text(), QLatin1String("12"));
    closeMenu(menu);
}

TEST_F(InputTest, DraggingOverTheEditShowsWhetherTheDropWouldBeTaken) {
    const struct {
        const char* dragged;
        bool accepted;
    } cases[] = {{"34", true}, {"345", false}, {"3x", false}};
    for (const auto& c : cases) {
        pin->setText(QStringLiteral("12"));
        QMimeData data;
        data.setText(QLatin1String(c.dragged));
        QDragEnterEvent enter(endOfEdit(pin), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pin, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.dragged;
        QDragMoveEvent move(endOfEdit(pin), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pin, &move);
        EXPECT_EQ(move.isAccepted(), c.accepted) << c.dragged;
    }

    // The edit fills up while the drag is under way: the drop itself is checked too.
    pin->setText(QStringLiteral("12"));
    dropText(pin, QStringLiteral("34"), [this] { pin->setText(QStringLiteral("123")); });
    EXPECT_EQ(pin->text(), QLatin1String("123"));
}

// --- The window's edits ---------------------------------------------------------------------------

TEST_F(AppTest, WindowEditsHaveTheirTypingLimits) {
    auto form = makeForm();
    const struct {
        const char* edit;
        int maxLength;    // -1: none
        const char* keys; // nullptr: any character
    } limits[] = {
        {"EditAc", 8, "digits"},
        {"EditPark", 11, nullptr},
        {"EditSari", 14, "dial"},
        {"ShowSARI", 11, nullptr},
        {"EditSariCS", -1, "digits"},
        {"EditPli", -1, "digits"},
        {"EditAlarmNr", 30, "dial"},
        {"EditAlarmNrLumo", 30, "dial"},
        {"EditPin", 4, "digits"},
        {"EditPCNummer", 30, nullptr},
        {"EditBusyNoOne", 30, nullptr},
        {"EditBusyNoTwo", 30, nullptr},
        {"EditBusyNoThree", 30, nullptr},
        {"EditBusyNoFour", 30, nullptr},
        {"EditBusyNoOneLumo", 30, nullptr},
        {"EditBusyNoTwoLumo", 30, nullptr},
        {"EditBusyNoThreeLumo", 30, nullptr},
        {"EditBusyNoFourLumo", 30, nullptr},
        {"EditBusyTimer", 4, "digits"},
        {"EditConfirmation", 1, "digits"},
        {"EditOnHook", 3, "digits"},
        {"EditShocksSecBronda", 3, nullptr},
        {"EditShocksSec", 3, nullptr},
        {"EditHorizontalSec", 2, "digits"},
        {"EditPreAlarm", 3, nullptr},
        {"EditRangeAl", 3, nullptr},
        {"EditRangeRssi", 2, nullptr},
        {"EditLsVol", 1, nullptr},
        {"EditSigVol", 1, nullptr},
        {"EditBeep", 1, nullptr},
        {"EditMic", 2, nullptr},
        {"EditNiveau", 1, nullptr},
        {"EditTV_BS_Anzahl", 1, "digits"},
        {"EditTV_BS_Laenge", 1, "digits"},
        {"EditTV_DTMF_On", 3, "digits"},
        {"EditTV_DTMF_Off", 3, "digits"},
        {"EditTV_DTMF_Vol", -1, "digits"},
        {"EditPhrase", 3, "digits"},
    };
    std::map<QString, QLineEdit*> unlisted;
    for (QLineEdit* e : form->findChildren<QLineEdit*>())
        unlisted[e->objectName()] = e;
    for (const auto& l : limits) {
        const auto found = unlisted.find(QLatin1String(l.edit));
        ASSERT_NE(found, unlisted.end()) << l.edit;
        const QLineEdit* e = found->second;
        EXPECT_EQ(e->property("tarvoMaxLength").isValid() ? e->property("tarvoMaxLength").toInt() : -1,
                  l.maxLength)
            << l.edit;
        EXPECT_EQ(e->property("tarvoKeys").toString(), QLatin1String(l.keys ? l.keys : "")) << l.edit;
        unlisted.erase(found);
    }
    for (const auto& [name, e] : unlisted)
        EXPECT_FALSE(e->property("tarvoMaxLength").isValid() || e->property("tarvoKeys").isValid())
            << name.toStdString();
}

TEST_F(AppTest, TypedKeysKeepTheWindowEditsLimits) {
    auto form = makeForm({QStringLiteral("ADVANCED")});
    form->show();
    const struct {
        QLineEdit* edit;
        const char* typed;
        const char* expected;
    } cases[] = {
        {form->ui.EditAc, "123456789", "12345678"},               // MaxLength 8
        {form->ui.EditAc, "12a3", "123"},                         // digits only
        {form->ui.EditPin, "98765", "9876"},                      // MaxLength 4
        {form->ui.EditAlarmNr, "0*1#x2", "0*1#2"},                // digits, * and #
        {form->ui.EditSari, "310123*#670123X", "310123*#670123"}, // MaxLength 14, digits, * and #
        {form->ui.EditBusyNoOne, "0171 234x", "0171 234x"},       // any character
        {form->ui.EditManualCommand, "c 67 34", "c 67 34"},       // no limit
    };
    for (const auto& c : cases) {
        c.edit->clear();
        c.edit->setReadOnly(false);
        c.edit->setEnabled(true);
        QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.edit->text(), QLatin1String(c.expected)) << c.edit->objectName().toStdString();
    }
    // Typing over a selection replaces it within the limit.
    form->ui.EditPin->setText(QStringLiteral("1234"));
    form->ui.EditPin->selectAll();
    QTest::keyClicks(form->ui.EditPin, QStringLiteral("5"));
    EXPECT_EQ(form->ui.EditPin->text(), QLatin1String("5"));
    // The window's edits take pasted text by the same rules.
    form->ui.EditSari->clear();
    pasteCtrlV(form->ui.EditSari, QStringLiteral("31*"));
    pasteCtrlV(form->ui.EditSari, QStringLiteral("x"));
    EXPECT_EQ(form->ui.EditSari->text(), QLatin1String("31*"));
}
