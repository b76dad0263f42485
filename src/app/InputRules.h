#pragma once
// Typing limits of the edits and the per-control hint switch.
//
// An edit's limits are dynamic properties of the window definition (set in
// the control table of tools/make_ui.py, the one place they are kept):
//   tarvoMaxLength (int)   at most this many characters can be entered
//   tarvoKeys (string)     "digits": 0-9 only; "dial": 0-9, '*' and '#'
// They hold for every way a technician enters text: typed keys, Ctrl+V and
// Shift+Insert, Paste in the context menu, middle-click paste of the X11
// selection, drag-and-drop and input-method commits. An entry that would
// break a limit is refused whole; the edit keeps its text and cursor.
// Text set from code or loaded from a file is never cut or refused, which is
// why neither QLineEdit::setMaxLength nor a validator is used.
//
// (A control's hint display switch is the "hintShown" property of
// app/LanguageWidgets.h, honoured by its THintDisplayFilter.)

#include <QObject>

#include <functional>

class QAction;
class QDropEvent;
class QLineEdit;
class QMenu;
class QPoint;
class QWidget;

class TKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Installs the filter on every edit below root that has a limit.
    void installOn(QWidget* root);
    // Whether edit keeps its limits when `removed` of its characters give way
    // to `entered`. A key's text may be a control character (backspace, tab,
    // which the edit does not insert); pasted or dropped text (fromKey false)
    // must not carry one into an edit that takes only certain characters.
    // Removing characters alone is always allowed.
    static bool allows(const QLineEdit* edit, const QString& entered, qsizetype removed, bool fromKey);

    // The Paste entry of an edit's standard context menu, or nullptr.
    static QAction* pasteAction(const QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool dropAllowed(const QLineEdit* edit, const QDropEvent* drop);
    // The edit's own context menu, with its Paste entry checked against the
    // limits (greyed out when the clipboard text does not fit).
    static void showContextMenu(QLineEdit* edit, const QPoint& globalPos);
};

// Turns a mouse click on a widget that has no click signal (a picture) into
// a call.
class TClickFilter : public QObject {
    Q_OBJECT
public:
    TClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onClick_;
};
