#include "app/InputRules.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QVariant>

namespace {
bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

bool allowedChar(const QString& keys, QChar c, bool fromKey) {
    if (isControl(c))
        return fromKey || keys.isEmpty();
    if (keys == QLatin1String("digits"))
        return c >= '0' && c <= '9';
    if (keys == QLatin1String("dial"))
        return (c >= '0' && c <= '9') || c == '*' || c == '#';
    return true;
}

QString clipboardText(QClipboard::Mode mode = QClipboard::Clipboard) {
    return QGuiApplication::clipboard()->text(mode);
}
} // namespace

bool TKeyFilter::allows(const QLineEdit* edit, const QString& entered, qsizetype removed, bool fromKey) {
    if (entered.isEmpty())
        return true;
    const QString keys = edit->property("tarvoKeys").toString();
    qsizetype added = 0;
    for (QChar c : entered) {
        if (!allowedChar(keys, c, fromKey))
            return false;
        // A key's control character (backspace, delete) edits but adds nothing,
        // so it works in a full edit too.
        if (!(fromKey && isControl(c)))
            ++added;
    }
    const QVariant max = edit->property("tarvoMaxLength");
    if (max.isValid() && added > 0) {
        const qsizetype after = edit->text().size() - removed + added;
        if (after > max.toInt())
            return false;
    }
    return true;
}

QAction* TKeyFilter::pasteAction(const QMenu* menu) {
    // Newer Qt names the entry; older Qt only gives it its (translated) text,
    // followed by a tab and the shortcut when shortcuts are shown in menus.
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste") ||
            action->text().section(QLatin1Char('\t'), 0, 0) == pasteText)
            return action;
    return nullptr;
}

void TKeyFilter::installOn(QWidget* root) {
    for (QLineEdit* e : root->findChildren<QLineEdit*>())
        if (e->property("tarvoMaxLength").isValid() || e->property("tarvoKeys").isValid())
            e->installEventFilter(this);
}

bool TKeyFilter::dropAllowed(const QLineEdit* edit, const QDropEvent* drop) {
    const QMimeData* data = drop->mimeData();
    if (data == nullptr || !data->hasText())
        return true; // the edit takes nothing from it anyway
    // A drop lands at the drop point and replaces nothing, except that text
    // moved within the edit leaves its old place.
    const bool ownMove = drop->source() == edit && drop->dropAction() == Qt::MoveAction;
    return allows(edit, data->text(), ownMove ? edit->selectedText().size() : 0, false);
}

void TKeyFilter::showContextMenu(QLineEdit* edit, const QPoint& globalPos) {
    QMenu* menu = edit->createStandardContextMenu();
    if (menu == nullptr)
        return;
    if (QAction* paste = pasteAction(menu)) {
        // The entry is replaced by one that checks first (the edit's own
        // connection to it cannot be reached reliably).
        const auto pasteFits = [edit] {
            return allows(edit, clipboardText(), edit->selectedText().size(), false);
        };
        auto* checked = new QAction(paste->icon(), paste->text(), menu);
        checked->setObjectName(QStringLiteral("edit-paste"));
        checked->setEnabled(paste->isEnabled() && pasteFits());
        // Checked again when chosen: the clipboard may change while the menu is open.
        connect(checked, &QAction::triggered, edit, [edit, pasteFits] {
            if (pasteFits())
                edit->paste();
        });
        menu->insertAction(paste, checked);
        menu->removeAction(paste);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->isReadOnly())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const qsizetype selected = edit->selectedText().size();
        if (key->matches(QKeySequence::Paste)) // Ctrl+V, Shift+Insert
            return !allows(edit, clipboardText(), selected, false);
        const QString typed = key->text();
        if (!typed.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return !allows(edit, typed, selected, true);
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Middle-click pastes the X11 selection at the cursor; the press has
        // already moved the cursor and dropped any selection.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
            !allows(edit, clipboardText(QClipboard::Selection), 0, false))
            return true;
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Refused already while dragging, so the pointer shows the drop will not be taken.
        auto* drop = static_cast<QDropEvent*>(event);
        if (!dropAllowed(edit, drop)) {
            drop->ignore();
            return true;
        }
        break;
    }
    case QEvent::InputMethod: {
        // A composed character (dead key, compose key, input method) arrives
        // as a commit; a refused one is dropped, the composition goes on.
        auto* input = static_cast<QInputMethodEvent*>(event);
        const QString commit = input->commitString();
        if (!allows(edit, commit, edit->selectedText().size() + input->replacementLength(), false))
            input->setCommitString(QString());
        break;
    }
    case QEvent::ContextMenu:
        if (edit->contextMenuPolicy() == Qt::DefaultContextMenu) {
            showContextMenu(edit, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool TClickFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isEnabled() && onClick_) {
            onClick_();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
