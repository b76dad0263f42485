// The options word and the range alarm of a unit: the option flags (register
// 3a, function id 10) and the range alarm's value and RSSI threshold
// (register 2b, function id 9). The values live in the unit model; the
// window's view of the group, with the option boxes' interlocks, is
// app/OptionsView.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

class CConnection;
class IUnitContext;
enum class AnswerEnd;

class COptionsGroup : public QObject {
    Q_OBJECT
public:
    COptionsGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Read and write the options word, and the range alarm.
    void optionsRead();
    void optionsWrite();
    void rangeRead();
    void rangeWrite();

    // Decoders (function ids 10 and 9): the values go into the model.
    AnswerEnd optionsAnswer(const conn::AnswerLine& line);
    AnswerEnd rangeAnswer(const conn::AnswerLine& line);

signals:
    // A range-alarm write was refused for the value (or the RSSI threshold)
    // its text does not fit: why, as the refusal says it.
    void rangeFieldRefused(bool rssi, const QString& why);

private:
    // A write that is refused: red status and a debug-log line, nothing sent.
    void refuse(const QString& message);

    IUnitContext& m_context;
    CConnection& m_connection;
};
