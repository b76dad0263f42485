// The subscription group on the window: authentication code, PARK and SARI
// with their buttons, change rules and decoders (function ids 1, 2 and 4).
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

class CConnection;
class QWidget;
class IGroupWindow;
enum class AnswerEnd;

class CSubscriptionGroup : public QObject {
    Q_OBJECT
public:
    CSubscriptionGroup(IGroupWindow& window, CConnection& connection);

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
    void shownSariChange();

    IGroupWindow& m_form;
    CConnection& m_connection;
};
