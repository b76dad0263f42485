// The audio and ring groups on the window: register 33 (loudspeaker, signal,
// beep, microphone and speaker level, each an edit kept in step with its
// scroll bar) and register 39 (ring type and group ring), their buttons,
// change rules and decoders (function ids 7 and 39).
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

class CConnection;
class QLineEdit;
class IGroupWindow;
enum class AnswerEnd;

class CAudioGroup : public QObject {
    Q_OBJECT
public:
    CAudioGroup(IGroupWindow& window, CConnection& connection);

    // Decoders (function ids 7 and 39).
    AnswerEnd audioAnswer(const conn::AnswerLine& line);
    AnswerEnd ringAnswer(const conn::AnswerLine& line);

    // Button handlers.
    void audioReadClick();
    void audioWriteClick();
    void ringReadClick();
    void ringWriteClick();

private:
    void connectAudioRules();
    void enableAudioButtons();
    void enableRingButtons();

    IGroupWindow& m_form;
    CConnection& m_connection;
};
