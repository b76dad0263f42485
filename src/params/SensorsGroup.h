// The sensor group on the window: shock modes 1 and 2, the horizontal-
// position alarm, the accelerometer and the pre-alarm time, read and written
// as a chain of two commands (register 27, then register 29).
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>

class CConnection;
class IGroupWindow;
enum class AnswerEnd;

class CSensorsGroup : public QObject {
    Q_OBJECT
public:
    CSensorsGroup(IGroupWindow& window, CConnection& connection);

    // Handlers of the read and write buttons (both groups of the window).
    void readClick();
    void writeClick();

    // Decoders (function ids 20 and 21).
    AnswerEnd shockAnswer(const conn::AnswerLine& line);
    AnswerEnd preAlarmAnswer(const conn::AnswerLine& line);

private:
    void connectRules();
    void enableButtons();
    bool excludesOthers() const;
    void shocks1Click();
    void shocks2Click();
    void horizontalClick();
    void accelerometerClick();
    void shockBarMoved();
    void horizontalBarMoved();
    void endChain();
    bool timesHeld();

    IGroupWindow& m_form;
    CConnection& m_connection;
    // Set while a decoder shows the unit's times: the bars then only show
    // them and switch no sensor on.
    bool m_showingUnit = false;
    // Which chain this group started last. The shared group flags alone could
    // have been left set by another group's chain; a read must never turn
    // into a write.
    enum class Chain { None, Read, Write };
    Chain m_chain = Chain::None;
};
