// The subscription group on the window: authentication code, PARK and SARI
// with their buttons, change rules and decoders (function ids 1, 2 and 4).
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

class CConnection;
class QWidget;
class TFormMain;
enum class AnswerEnd;

// Refusing a value that does not fit its field (shared by the parameter
// groups): the message goes to the status bar in red and to the debug log; it
// is not modal, so neither a write-all nor a file load is held up by it.
namespace params {
// The caption a technician sees for a field: its label, else its group box.
QString fieldCaption(TFormMain& form, QWidget* field);
void reportRefusal(TFormMain& form, const QString& message);
// "<field>: "<text>" does not fit the field; nothing was written."
void refuseField(TFormMain& form, QWidget* field, const QString& text);
// "<field>: "<text>" is not a number; nothing was written."
void refuseNotANumber(TFormMain& form, QWidget* field, const QString& text);
} // namespace params

class CSubscriptionGroup : public QObject {
    Q_OBJECT
public:
    CSubscriptionGroup(TFormMain& form, CConnection& connection);

    // Handlers of the buttons.
    void acReadClick();
    void acWriteClick();
    void parkReadClick();
    void sariReadClick();
    void sariWriteClick();

    // Decoders.
    AnswerEnd acAnswer(const conn::AnswerLine& line);
    AnswerEnd parkAnswer(const conn::AnswerLine& line);
    AnswerEnd sariAnswer(const conn::AnswerLine& line);

private:
    void acEditChange();
    void acFactoryClick();
    void parkEditChange();
    void sariEditChange();
    void sariOffClick();

    TFormMain& m_form;
    CConnection& m_connection;
};
