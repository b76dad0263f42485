// The call-numbers group on the window: alarm number, PIN, PC number, the
// busy numbers with confirmation and busy timer, off-hook mode with on-hook
// time and the dial pause, in both views (function ids 3, 5, 6, 22, 23, 24
// and 38). The busy numbers run as a chain of commands inside this group.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <optional>

class CConnection;
class QCheckBox;
class QLineEdit;
class QPushButton;
class IGroupWindow;
enum class AnswerEnd;

class CCallNumbersGroup : public QObject {
    Q_OBJECT
public:
    CCallNumbersGroup(IGroupWindow& window, CConnection& connection);

    // Handlers of the buttons.
    void alarmNrReadClick();
    void alarmNrWriteClick();
    void pinReadClick();
    void pinWriteClick();
    void pcNrReadClick();
    void pcNrWriteClick();
    void busyNoReadClick();
    void busyNoWriteClick();
    void offHookReadClick();
    void offHookWriteClick();
    void dialPauseReadClick();
    void dialPauseWriteClick();

    // Decoders.
    AnswerEnd alarmNrAnswer(const conn::AnswerLine& line);
    AnswerEnd pinAnswer(const conn::AnswerLine& line);
    AnswerEnd pcNrAnswer(const conn::AnswerLine& line);
    AnswerEnd busyNoAnswer(const conn::AnswerLine& line);
    AnswerEnd busyTimerAnswer(const conn::AnswerLine& line);
    AnswerEnd offHookAnswer(const conn::AnswerLine& line);
    AnswerEnd dialPauseAnswer(const conn::AnswerLine& line);

    // The second word of the dial-pause register as last read.
    uint16_t dialPauseWord = 0;

private:
    // The controls of the current view.
    QLineEdit* alarmEdit() const;
    QCheckBox* alarmCheckBox() const;
    std::array<QLineEdit*, 4> busyEdits() const;
    QPushButton* busyReadButton() const;
    QPushButton* busyWriteButton() const;

    // Whether every number the busy-number write sends fits its record; when
    // one does not, it is refused with a message and false is returned.
    bool busyNumbersFit();
    bool alarmNumberFits();

    void alarmEditChange();
    void alarmCheckClick();
    void busyEditChange(QLineEdit* edit);
    void confirmationRule();
    void pinEditChange();
    void pcNrEditChange();
    void enableBusyButtons();
    void confirmationClick();
    void confirmationEditChange();
    void offHookRadioClick();
    void onHookEditChange();
    void dialPauseClick();

    IGroupWindow& m_form;
    CConnection& m_connection;
    // The unit (its serial number) whose dial-pause register dialPauseWord
    // holds; none before the first read.
    std::optional<int> m_dialPauseUnit;
};
