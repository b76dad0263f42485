#include "app/InputRules.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>

namespace {
bool allowedChar(const QString& keys, QChar c) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return true; // control characters
    if (keys == QLatin1String("digits"))
        return c >= '0' && c <= '9';
    if (keys == QLatin1String("dial"))
        return (c >= '0' && c <= '9') || c == '*' || c == '#';
    return true;
}
} // namespace

bool TKeyFilter::accepts(const QLineEdit* edit, const QString& typed) {
    const QString keys = edit->property("tarvoKeys").toString();
    for (QChar c : typed)
        if (!allowedChar(keys, c))
            return false;
    const QVariant max = edit->property("tarvoMaxLength");
    if (max.isValid()) {
        const qsizetype after = edit->text().size() - edit->selectedText().size() + typed.size();
        if (after > max.toInt() && !typed.isEmpty())
            return false;
    }
    return true;
}

void TKeyFilter::installOn(QWidget* root) {
    for (QLineEdit* e : root->findChildren<QLineEdit*>())
        if (e->property("tarvoMaxLength").isValid() || e->property("tarvoKeys").isValid())
            e->installEventFilter(this);
}

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->isReadOnly())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            const QString pasted = QApplication::clipboard()->text();
            return !accepts(edit, pasted);
        }
        const QString typed = key->text();
        if (!typed.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return !accepts(edit, typed);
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
