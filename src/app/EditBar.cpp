/*
 * Binds an edit to its scroll bar in both directions from an EditBarRules. Empty text and position
 * rules are filled with decimal defaults first.
 */
#include "app/EditBar.h"

#include "connection/AnswerLine.h"

#include <QLineEdit>
#include <QScrollBar>

namespace groupkit {

std::optional<int> decimalPosition(const QString& text, ValueRange range) {
    if (text.isEmpty())
        return std::nullopt;
    // decToInt reads the text in the unit's form, and clamp holds the number in [min, max].
    return range.clamp(conn::decToInt(deviceText(text)));
}

void bindEditBar(QObject* context, QLineEdit* edit, QScrollBar* bar, EditBarRules rules) {
    bar->setRange(rules.range.min, rules.range.max);
    // The defaults are filled in before connecting, because each lambda keeps its own copy of
    // rules.
    if (!rules.text)
        rules.text = [](int position) { return QString::number(position); };
    if (!rules.position) {
        const ValueRange range = rules.range;
        rules.position = [range](const QString& text) { return decimalPosition(text, range); };
    }
    QObject::connect(bar, &QScrollBar::valueChanged, context, [edit, rules](int position) {
        edit->setText(rules.text(position));
        if (rules.barMoved)
            rules.barMoved(position);
    });
    QObject::connect(edit, &QLineEdit::textChanged, context, [bar, rules](const QString& text) {
        // Setting the bar fires valueChanged, which rewrites the edit. The round trip ends because
        // a bar emits nothing when its value is unchanged.
        if (const std::optional<int> position = rules.position(text))
            bar->setValue(*position);
        if (rules.edited)
            rules.edited();
    });
}

} // namespace groupkit
