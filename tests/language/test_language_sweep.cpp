// The sweep that puts a language block onto a widget tree: texts by kind,
// hints and the hint display flag.
#include "app/LanguageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "test_app.h"

#include <memory>

namespace {

// Stands for the window's open/save dialog settings: a plain object with a title.
class DialogSpec : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title)
public:
    using QObject::QObject;
    // Starts with a designer value and is reachable by name only through the title property that
    // the MEMBER declaration provides, so a changed value shows that the sweep wrote it that way.
    QString title = "designer title";
};

// Creates a child of type W under parent and names it; text is set only when W has setText and
// text is non-empty, so the same helper also builds group boxes, scroll bars, combo boxes and
// menus.
template <class W> W* add(QWidget* parent, const char* name, const QString& text = {}) {
    auto* w = new W(parent);
    w->setObjectName(name);
    if constexpr (requires { w->setText(text); }) {
        if (!text.isEmpty())
            w->setText(text);
    }
    return w;
}

// A small window with one control of every kind.
struct Window {
    // Owns the whole tree; every other member is a child that Qt deletes together with root, so
    // none is deleted on its own.
    std::unique_ptr<QWidget> root;
    QLabel* label;
    QPushButton* button;
    QToolButton* speed;
    QCheckBox* check;
    QRadioButton* radio;
    QGroupBox* group;
    QLineEdit* edit;
    QScrollBar* scroll;
    QComboBox* combo;
    QTabWidget* tabs;
    QWidget* page0;
    QWidget* page1;
    QMenu* menu;
    QLabel* unnamed;
    DialogSpec* dialog;

    // Most controls start with their object name as their text, so a caption the sweep left alone
    // is easy to recognise in the checks.
    Window() {
        testApp();
        root = std::make_unique<QWidget>();
        root->setObjectName("TFormMain");
        label = add<QLabel>(root.get(), "LabelAc", "LabelAc");
        button = add<QPushButton>(root.get(), "ButtonAc_R", "ButtonAc_R");
        speed = add<QToolButton>(root.get(), "SpeedButtonStart", "SpeedButtonStart");
        group = add<QGroupBox>(root.get(), "GroupBoxAudio");
        group->setTitle("GroupBoxAudio");
        // Controls inside a group are reached too.
        check = add<QCheckBox>(group, "CheckBoxMic", "CheckBoxMic");
        radio = add<QRadioButton>(group, "RadioButtonOffHook_0", "RadioButtonOffHook_0");
        edit = add<QLineEdit>(group, "EditAc", "12345");
        edit->setToolTip("designer hint");
        scroll = add<QScrollBar>(group, "ScrollBarLSVol");
        combo = add<QComboBox>(root.get(), "ComboBoxComPort");
        combo->setEditable(true); // brings an unnamed line edit of its own
        tabs = add<QTabWidget>(root.get(), "PageControlMain");
        // The pages are created without a parent; addTab reparents them into the tab widget.
        page0 = new QWidget;
        page0->setObjectName("TabSheetPC_COM");
        page1 = new QWidget;
        page1->setObjectName("TabSheetTrivane");
        tabs->addTab(page0, "TabSheetPC_COM");
        tabs->addTab(page1, "TabSheetTrivane");
        // The hidden second tab is there to show that hidden pages still get their caption.
        tabs->setTabVisible(1, false);
        menu = add<QMenu>(root.get(), "Datei");
        menu->setTitle("Datei");
        // An empty object name that no element can match, so its text must stay as it is.
        unnamed = add<QLabel>(root.get(), "", "unnamed");
        // A plain QObject child among the widgets, to show that the sweep also reaches non-widget
        // objects by name.
        dialog = new DialogSpec(root.get());
        dialog->setObjectName("OpenDialogConfig");
    }
};

// Wraps body in a root and an EN block and returns that block; a load error is only recorded as a
// failure, and the block then comes back empty.
LanguageBlock parseBlock(const char* body) {
    LanguageFile file;
    const QByteArray xml = QByteArray("<languages><language name='EN'>") + body + "</language></languages>";
    EXPECT_EQ(file.loadData(xml), XmlResult::NoError);
    return file.block(u"EN");
}

// Each kind has its rule: labels join all pieces with newlines, buttons, check and radio boxes,
// group titles, tab captions and the dialog title take the first piece, an edit takes it as its
// hint, and scroll bar, combo box, menu and root stay unchanged.
TEST(LanguageSweep, TextsByKind) {
    Window w;
    applyLanguageBlock(w.root.get(), parseBlock(R"(
        <LabelAc>Authentication<br/>code</LabelAc>
        <ButtonAc_R>Read<br/>ignored</ButtonAc_R>
        <SpeedButtonStart>Start<br/>ignored</SpeedButtonStart>
        <CheckBoxMic>Automatic gain<br/>ignored</CheckBoxMic>
        <RadioButtonOffHook_0>Mode 0<br/>ignored</RadioButtonOffHook_0>
        <GroupBoxAudio>Audio<br/>ignored</GroupBoxAudio>
        <EditAc>Up to eight digits<br/>ignored</EditAc>
        <ScrollBarLSVol>nothing to caption</ScrollBarLSVol>
        <ComboBoxComPort>nothing to caption</ComboBoxComPort>
        <TabSheetTrivane>Trivane<br/>ignored</TabSheetTrivane>
        <OpenDialogConfig>Open configuration<br/>ignored</OpenDialogConfig>
        <Datei>menus are captioned from fixed keys</Datei>
        <TFormMain>the root is not a component</TFormMain>
    )"));

    EXPECT_EQ(w.label->text(), "Authentication\ncode"); // a label takes every piece
    EXPECT_EQ(w.button->text(), "Read");                // the others only the first
    EXPECT_EQ(w.speed->text(), "Start");
    EXPECT_EQ(w.check->text(), "Automatic gain");
    EXPECT_EQ(w.radio->text(), "Mode 0");
    EXPECT_EQ(w.group->title(), "Audio");
    EXPECT_EQ(w.edit->text(), "12345");                 // the edit's text is never touched ...
    EXPECT_EQ(w.edit->toolTip(), "Up to eight digits"); // ... the piece becomes its hint
    // Neither the combo box nor its inner line edit receives the element's text.
    EXPECT_EQ(w.combo->currentText(), "");
    // The first tab has no element and keeps its designer caption.
    EXPECT_EQ(w.tabs->tabText(0), "TabSheetPC_COM");
    EXPECT_EQ(w.tabs->tabText(1), "Trivane"); // hidden tabs are captioned too
    EXPECT_EQ(w.dialog->title, "Open configuration");
    EXPECT_EQ(w.menu->title(), "Datei");
    EXPECT_EQ(w.root->windowTitle(), "");
    EXPECT_EQ(w.unnamed->text(), "unnamed");
}

// Checks tool tip and kHintShownProperty for each shape of element; the button and the check box
// get a tool tip beforehand, and the check box the flag as well, so kept values can be told apart
// from written ones.
TEST(LanguageSweep, HintRules) {
    Window w;
    w.button->setToolTip("kept hint");
    w.check->setToolTip("kept hint");
    w.check->setProperty(kHintShownProperty, true);
    applyLanguageBlock(w.root.get(), parseBlock(R"(
        <ButtonAc_R>Read</ButtonAc_R>
        <LabelAc><Hint>Eight<br/>digits</Hint></LabelAc>
        <EditAc>typed hint<Hint>hint child</Hint></EditAc>
        <ScrollBarLSVol><Hint>Loudspeaker volume 1 to 8</Hint></ScrollBarLSVol>
        <SpeedButtonStart>Start<Hint/></SpeedButtonStart>
        <GroupBoxAudio/>
        <TabSheetPC_COM>Port<Hint>Serial port</Hint></TabSheetPC_COM>
    )"));

    struct Case {
        const char* name;
        QWidget* widget;
        QString toolTip;
        QVariant shown; // invalid: never set
    };
    const Case cases[] = {
        // An element without Hint child: display off, hint kept.
        {"without Hint", w.button, "kept hint", false},
        {"empty element", w.group, "", false},
        // A Hint-only element changes the hint and nothing else.
        {"Hint only", w.label, "Eight\ndigits", true},
        {"Hint only on a scroll bar", w.scroll, "Loudspeaker volume 1 to 8", true},
        // An empty Hint child gives an empty hint, display on.
        {"empty Hint", w.speed, "", true},
        // An edit's text piece is set after the Hint child and wins.
        {"edit with text and Hint", w.edit, "typed hint", true},
        // No element: hint and display unchanged.
        {"no element", w.check, "kept hint", true},
        {"no element, never set", w.radio, "", QVariant()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.widget->toolTip(), c.toolTip) << c.name;
        EXPECT_EQ(c.widget->property(kHintShownProperty), c.shown) << c.name;
    }
    // A page's hint is shown over its tab too, and hidden with it.
    EXPECT_EQ(w.tabs->tabToolTip(0), "Serial port");
    // A second sweep with text but no Hint child: the page keeps its tool tip, while the tab's
    // tool tip is emptied along with the flag.
    applyLanguageBlock(w.root.get(), parseBlock("<TabSheetPC_COM>Port</TabSheetPC_COM>"));
    EXPECT_EQ(w.page0->toolTip(), "Serial port");
    EXPECT_EQ(w.tabs->tabToolTip(0), "");

    EXPECT_EQ(w.label->text(), "LabelAc"); // no text piece: the caption stays
    EXPECT_EQ(w.speed->text(), "Start");
    EXPECT_EQ(w.group->title(), "GroupBoxAudio");
}

// Text alone on an edit becomes the hint and turns a flag that was set earlier off, while the
// edit's own text is left alone.
TEST(LanguageSweep, EditWithTextOnlySwitchesHintDisplayOff) {
    Window w;
    w.edit->setProperty(kHintShownProperty, true);
    applyLanguageBlock(w.root.get(), parseBlock("<EditAc>AC, up to eight digits</EditAc>"));
    EXPECT_EQ(w.edit->toolTip(), "AC, up to eight digits");
    EXPECT_EQ(w.edit->property(kHintShownProperty), QVariant(false));
    EXPECT_EQ(w.edit->text(), "12345");
}

// Neither an empty block on the tree nor a null root with a real block may change a caption or set
// the flag.
TEST(LanguageSweep, EmptyBlockChangesNothing) {
    Window w;
    applyLanguageBlock(w.root.get(), LanguageBlock());
    applyLanguageBlock(nullptr, parseBlock("<LabelAc>x</LabelAc>"));
    EXPECT_EQ(w.label->text(), "LabelAc");
    EXPECT_FALSE(w.label->property(kHintShownProperty).isValid());
}

// applyLanguageEntry handles a single object outside any tree and matches its element by name
// regardless of case.
TEST(LanguageSweep, SingleComponentOutsideTheTree) {
    testApp();
    DialogSpec save;
    save.setObjectName("SaveDialogConfig");
    applyLanguageEntry(&save, parseBlock("<savedialogconfig>Save configuration</savedialogconfig>"));
    EXPECT_EQ(save.title, "Save configuration");
}

// The filter consumes tool-tip events only for an object whose flag is false; a missing or true
// flag, and any other event type, pass through with false.
TEST(LanguageSweep, HintDisplayFilterHidesOnlySwitchedOffHints) {
    Window w;
    THintDisplayFilter filter;
    // The same tip event is passed on every call; only the flag changes between them.
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QEvent other(QEvent::Show);

    w.button->setToolTip("hint");
    EXPECT_FALSE(filter.eventFilter(w.button, &tip)); // no flag: shown as usual
    w.button->setProperty(kHintShownProperty, true);
    EXPECT_FALSE(filter.eventFilter(w.button, &tip));
    w.button->setProperty(kHintShownProperty, false);
    EXPECT_TRUE(filter.eventFilter(w.button, &tip));
    EXPECT_FALSE(filter.eventFilter(w.button, &other));
}

} // namespace

#include "test_language_sweep.moc"
