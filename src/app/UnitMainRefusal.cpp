// TFormMain: refusing a write whose value does not fit its field. Shared by
// every parameter group: the message goes to the status bar in red and to the
// debug log; it is not modal, so neither write-all nor a file load is held up.
#include "app/UnitMain.h"
#include "connection/Connection.h"

#include <QGroupBox>
#include <QLabel>

QString TFormMain::fieldCaption(QWidget* field) const {
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->buddy() == field) {
            QString caption = label->text().remove(QLatin1Char('&')).trimmed();
            while (caption.endsWith(QLatin1Char(':')))
                caption.chop(1);
            if (!caption.isEmpty())
                return caption;
        }
    }
    for (QWidget* w = field->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* box = qobject_cast<QGroupBox*>(w); box != nullptr && !box->title().isEmpty())
            return box->title();
    return field->objectName();
}

void TFormMain::reportRefusal(const QString& message) {
    setStatus(message, StatusColour::Red);
    const QByteArray text = message.toLocal8Bit();
    debugLog(
        LogLine::writeRefused(logTime(), connection->ticks(),
                              std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
}

void TFormMain::refuseField(QWidget* field, const QString& text) {
    reportRefusal(programText("txtFieldRefused", "%1: \"%2\" does not fit the field; nothing was written.")
                      .arg(fieldCaption(field), text));
}

void TFormMain::refuseNotANumber(QWidget* field, const QString& text) {
    reportRefusal(programText("txtNotANumber", "%1: \"%2\" is not a number; nothing was written.")
                      .arg(fieldCaption(field), text));
}
