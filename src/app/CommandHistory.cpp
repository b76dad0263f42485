/*
 * Keeps a capped list of sent commands and walks it with the edit's Up and Down keys. The
 * constructor hooks both ends. An event filter on the edit turns Up, Down and Enter into
 * previous(), next() and a click on the send button, and the button's clicked signal calls
 * record(), so every way of sending reaches record() once. position_ indexes entries_, with
 * entries_.size() standing for the live line, whose text draft_ holds while browsing; record()
 * puts position_ back there.
 */
#include "app/CommandHistory.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

TCommandHistory::TCommandHistory(QLineEdit* edit, QAbstractButton* send, QObject* parent)
    : QObject(parent), edit_(edit), send_(send) {
    edit_->installEventFilter(this);
    connect(send_, &QAbstractButton::clicked, this, [this] { record(edit_->text()); });
}

void TCommandHistory::record(const QString& command) {
    if (!command.trimmed().isEmpty() && (entries_.isEmpty() || entries_.last() != command)) {
        entries_.append(command);
        while (entries_.size() > kCapacity)
            entries_.removeFirst();
    }
    // Reset even when the command was not kept, so the next Up always starts from the newest
    // entry.
    position_ = static_cast<int>(entries_.size());
    draft_.clear();
}

void TCommandHistory::setEntries(const QStringList& commands) {
    entries_.clear();
    for (const QString& command : commands)
        record(command);
}

void TCommandHistory::previous() {
    const int newest = static_cast<int>(entries_.size());
    if (position_ == newest) {
        draft_ = edit_->text();
        // The command just sent usually still stands in the edit: the first
        // Up then goes to the one before it, as it would in a terminal.
        int target = newest - 1;
        // Example: the entries are a and b, and the edit still holds b; target goes from 1 to 0
        // and Up shows a.
        if (target > 0 && entries_.at(target) == draft_)
            --target;
        if (target < 0)
            return;
        position_ = target;
    } else if (position_ > 0) {
        --position_;
    } else {
        return;
    }
    show(entries_.at(position_));
}

void TCommandHistory::next() {
    const int newest = static_cast<int>(entries_.size());
    if (position_ >= newest)
        return;
    ++position_;
    show(position_ == newest ? draft_ : entries_.at(position_));
}

void TCommandHistory::show(const QString& text) {
    // setText runs the edit's change rules as typing would.
    edit_->setText(text);
    edit_->end(false);
}

bool TCommandHistory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked off so the keypad's arrows and Enter count as plain keys; any
        // other modifier leaves the key to the edit.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Up:
                previous();
                return true;
            case Qt::Key_Down:
                next();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (send_->isEnabled())
                    send_->click();
                // Enter is swallowed whether or not the button is enabled; the command is recorded
                // by the button's clicked handler, not here.
                return true;
            default:
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
