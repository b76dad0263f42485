#include "params/GroupToolkit.h"

#include "connection/AnswerLine.h"
#include "connection/Connection.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>

namespace groupkit {

std::string deviceText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString fromDeviceText(std::string_view bytes) {
    // A NUL ends the text, as it ends the C strings the codecs hand out.
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(end));
}

std::string onePerCharacter(const QString& text) {
    return text.toLatin1().toStdString();
}

QString fromOnePerCharacter(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

AnswerEnd valueShown(QAbstractButton* read, QAbstractButton* write) {
    read->setEnabled(false);
    if (write != nullptr)
        write->setEnabled(false);
    return AnswerEnd::Done;
}

std::optional<int> decimalPosition(const QString& text, ValueRange range) {
    if (text.isEmpty())
        return std::nullopt;
    return range.clamp(conn::decToInt(deviceText(text)));
}

void bindEditBar(QObject* context, QLineEdit* edit, QScrollBar* bar, EditBarRules rules) {
    bar->setRange(rules.range.min, rules.range.max);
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
        if (const std::optional<int> position = rules.position(text))
            bar->setValue(*position);
        if (rules.edited)
            rules.edited();
    });
}

} // namespace groupkit
