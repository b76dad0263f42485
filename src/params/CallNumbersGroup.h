// The call numbers of a unit: alarm number, PIN, PC number, the busy numbers
// with confirmation and busy timer, off-hook mode with on-hook time and the
// dial pause (function ids 3, 5, 6, 22, 23, 24 and 38). The busy numbers run
// as a chain of commands inside this group. The values live in the unit
// model; the window's view of the group is app/CallNumbersView.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CConnection;
class IUnitContext;
enum class AnswerEnd;

class CCallNumbersGroup : public QObject {
    Q_OBJECT
public:
    CCallNumbersGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Read and write the values.
    void alarmNrRead();
    void alarmNrWrite();
    void pinRead();
    void pinWrite();
    void pcNrRead();
    void pcNrWrite();
    void busyNoRead();
    void busyNoWrite();
    void offHookRead();
    void offHookWrite();
    void dialPauseRead();
    void dialPauseWrite();

    // Decoders: the values go into the model.
    AnswerEnd alarmNrAnswer(const conn::AnswerLine& line);
    AnswerEnd pinAnswer(const conn::AnswerLine& line);
    AnswerEnd pcNrAnswer(const conn::AnswerLine& line);
    AnswerEnd busyNoAnswer(const conn::AnswerLine& line);
    AnswerEnd busyTimerAnswer(const conn::AnswerLine& line);
    AnswerEnd offHookAnswer(const conn::AnswerLine& line);
    AnswerEnd dialPauseAnswer(const conn::AnswerLine& line);

    // The second word of the dial-pause register as last read.
    uint16_t dialPauseWord = 0;

signals:
    // The unit holds no number for the row (alarm, busy or PC number): its
    // field is empty, and its hint says so.
    void emptyNumberRead(int row);
    // The unit's busy timer arrived: its scale may be moved.
    void busyTimerRead();

private:
    // Whether every number the busy-number write sends fits its record; when
    // one does not, it is refused with a message and false is returned.
    bool busyNumbersFit();
    bool alarmNumberFits();
    // The position on the busy timer's scale that its write sends.
    int busyTimerPosition() const;

    void showNumber(std::size_t row, const std::string& number);

    IUnitContext& m_context;
    CConnection& m_connection;
    // The unit (its serial number) whose dial-pause register dialPauseWord
    // holds; none before the first read.
    std::optional<int> m_dialPauseUnit;
    // The busy timer's position as its last text that was not empty put it.
    // An emptied field leaves the scale where it was, and a busy-number write
    // already under way ends with that position.
    int m_busyTimerPosition;
};
