// The sensors of a unit: shock modes 1 and 2, the horizontal-position alarm,
// the accelerometer and the three times (shock, pre-alarm, horizontal), read
// and written as a chain of two commands (register 27, then register 29). The
// values live in the unit model; the window's view of the group is
// app/SensorsView.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>

#include <array>
#include <cstddef>

class CConnection;
class IUnitContext;
namespace model {
class CUnitModel;
}
enum class AnswerEnd;

class CSensorsGroup : public QObject {
    Q_OBJECT
public:
    CSensorsGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Read and write the group (the chain of both registers).
    void read();
    void write();

    // Decoders (function ids 20 and 21): the values go into the model.
    AnswerEnd shockAnswer(const conn::AnswerLine& line);
    AnswerEnd preAlarmAnswer(const conn::AnswerLine& line);

    // True while a decoder puts the unit's times into the model: the view's
    // scroll bars then only show them and switch no sensor on.
    bool showingUnitTimes() const { return m_showingUnit; }

    // The read and write buttons' names (the group's marks).
    static constexpr const char* kReadButton = "ButtonShocksBronda_R";
    static constexpr const char* kWriteButton = "ButtonShocksBronda_W";

signals:
    // The unit has no shock sensor: the group's buttons go grey, so that
    // read-all and write-all leave it alone.
    void shockSensorMissing();
    // The unit's sensor modes are in the model: whether a shock mode (and so
    // the shock time) and the horizontal alarm (and its time) are on.
    void modesRead(bool shockTimeUsed, bool horizontalTimeUsed);

private:
    enum Time : std::size_t { ShockTime, PreAlarmTime, HorizontalTime, TimeCount };

    bool timesHeld();
    void endChain();
    void showUnitTime(Time time, int seconds);
    void followTime(const model::CUnitModel& unit, std::size_t row);

    IUnitContext& m_context;
    CConnection& m_connection;
    // Where each time stands on its scale: the position its last value that
    // was not empty stands for, held within the scale (the start of the scale
    // before any). An emptied time keeps its position, as the window's scroll
    // bar does; the commands write these positions.
    std::array<int, TimeCount> m_position{};
    // Set while a decoder puts the unit's times into the model.
    bool m_showingUnit = false;
    // Which chain this group started last. The shared group flags alone could
    // have been left set by another group's chain; a read must never turn
    // into a write.
    enum class Chain { None, Read, Write };
    Chain m_chain = Chain::None;
};
