// The service functions of a unit: firmware version with the family check,
// battery, temperature, speech phrase, restart and the microphone/speaker
// test loop. (The factory resets belong to the identification group, whose
// reset answer identifies the unit again.) The firmware and the phrase live
// in the unit model; the window's view of the group is app/ServiceView.
#pragma once

#include "connection/AnswerLine.h"
#include "params/Service.h"

#include <QObject>
#include <QString>

class CConnection;
class IUnitContext;
enum class AnswerEnd;

class CServiceGroup : public QObject {
    Q_OBJECT
public:
    CServiceGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Decoders (function ids 12, 14, 19, 28 and the test loop 25, 26, 16).
    AnswerEnd firmwareAnswer(const conn::AnswerLine& line);
    AnswerEnd batteryAnswer(const conn::AnswerLine& line);
    AnswerEnd temperatureAnswer(const conn::AnswerLine& line);
    AnswerEnd phraseAnswer(const conn::AnswerLine& line);
    AnswerEnd testLoopStartAnswer(const conn::AnswerLine& line);
    AnswerEnd testLoopStopAnswer(const conn::AnswerLine& line);
    AnswerEnd testLoopEndAnswer(const conn::AnswerLine& line);

    void firmwareRead();
    void batteryRead();
    void temperatureRead();
    void phraseRead();
    // Sends the phrase of the model; false when nothing was sent (no value,
    // a value that is not a phrase number, or the unit not ready).
    bool phraseWrite();
    void restart();
    void testLoop();

signals:
    // The unit's firmware is one the program supports (it is in the model).
    void firmwareAccepted();
    // The unit's battery: its band, the level's text in the current
    // language, and the reading as shown.
    void batteryShown(params::service::BatteryBand band, const QString& level, const QString& reading);
    void temperatureShown(const QString& text);
    // The Lumo view shows the language the unit's phrase stands for.
    void phraseLanguageShown(const QString& language);
    // A unit with speech phrases after one without (before its phrase goes
    // into the model).
    void phrasesAvailable();
    // The unit has no speech phrases; hint says so on the phrase's caption.
    void phrasesMissing(const QString& hint);
    // The write found no phrase to send: there is nothing to write.
    void phraseNothingToWrite();
    // The write refused the phrase: it is no phrase number.
    void phraseRefused();
    // The test loop runs on the unit.
    void testLoopRunning();

private:
    IUnitContext& m_context;
    CConnection& m_connection;
    bool m_phraseRefused = false; // the last unit had no speech phrases
};
