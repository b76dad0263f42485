// The device service functions on the window: firmware version with the
// family check, battery, temperature, speech phrase, restart and the
// microphone/speaker test loop. (The factory resets belong to the
// identification group, whose reset answer identifies the unit again.)
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

class CConnection;
class IGroupWindow;
enum class AnswerEnd;

class CServiceGroup : public QObject {
    Q_OBJECT
public:
    CServiceGroup(IGroupWindow& window, CConnection& connection);

    // Decoders (function ids 12, 14, 19, 28 and the test loop 25, 26, 16).
    AnswerEnd firmwareAnswer(const conn::AnswerLine& line);
    AnswerEnd batteryAnswer(const conn::AnswerLine& line);
    AnswerEnd temperatureAnswer(const conn::AnswerLine& line);
    AnswerEnd phraseAnswer(const conn::AnswerLine& line);
    AnswerEnd testLoopStartAnswer(const conn::AnswerLine& line);
    AnswerEnd testLoopStopAnswer(const conn::AnswerLine& line);
    AnswerEnd testLoopEndAnswer(const conn::AnswerLine& line);

    // Handlers.
    void firmwareReadClick();
    void batteryReadClick();
    void temperatureReadClick();
    void phraseReadClick();
    // Sends the phrase of EditPhrase; false when nothing was sent (no value,
    // a value that is not a phrase number, or the unit not ready).
    bool phraseWriteClick();
    void phraseEditChange();
    void restartClick();
    void testLoopClick();

private:
    void markPhraseField(bool wrong);
    void restorePhraseControls();

    IGroupWindow& m_form;
    CConnection& m_connection;
    bool m_phraseMarked = false;  // EditPhrase shows a value that is not a number
    bool m_phraseRefused = false; // the last unit had no speech phrases
    QString m_notAvailableHint;   // the hint its refusal put on the phrase labels
};
