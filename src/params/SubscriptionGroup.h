// The subscription data of a unit: authentication code (AC), PARK and SARI,
// read and written with function ids 1, 2 and 4. The values live in the unit
// model; the window's view of the group is app/SubscriptionView.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <string>

class CConnection;
class IUnitContext;
enum class AnswerEnd;

class CSubscriptionGroup : public QObject {
    Q_OBJECT
public:
    CSubscriptionGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Read and write the values (the PARK is only read).
    void acRead();
    void acWrite();
    void parkRead();
    void sariRead();
    void sariWrite();

    // Decoders: the values go into the model.
    AnswerEnd acAnswer(const conn::AnswerLine& line);
    AnswerEnd parkAnswer(const conn::AnswerLine& line);
    AnswerEnd sariAnswer(const conn::AnswerLine& line);

signals:
    // The unit answered with its PARK word, shown as hexText: the word, or
    // the text labelStatus8 when the unit holds none (subscribed false).
    void parkAnswered(const QString& hexText, bool subscribed);
    // The unit answered with its SARI (after the model took it): off, or on
    // with the check digit of the shown SARI.
    void sariAnswered(bool off, const QString& checkDigit);
    // A SARI write was refused because no SARI is shown while the SARI is on:
    // what does not fit is the typed entry, which only the window holds.
    void typedSariRefused();

private:
    IUnitContext& m_context;
    CConnection& m_connection;
};
