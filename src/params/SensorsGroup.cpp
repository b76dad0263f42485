#include "params/SensorsGroup.h"

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "model/UnitModel.h"
#include "params/GroupToolkit.h"
#include "params/NumberText.h"
#include "params/Sensors.h"
#include "params/UnitContext.h"

#include <string>

using namespace params;

namespace {
const std::size_t kShocks1Row = *model::rowOf("cb_shocks1");
const std::size_t kShocks2Row = *model::rowOf("cb_shocks2");
const std::size_t kHorizontalRow = *model::rowOf("cb_horizontal");
const std::size_t kAccelerometerRow = *model::rowOf("cb_accelerometer");

// The rows of the three times and their scales, in the order of the
// group's Time.
struct TimeRow {
    std::size_t row;
    groupkit::ValueRange range;
};
const std::array<TimeRow, 3>& timeRows() {
    static const std::array<TimeRow, 3> rows{{
        {*model::rowOf("shockssecBronda"), {kShockSecondsMin, kShockSecondsMax}},
        {*model::rowOf("pre_alarm"), {kPreAlarmMin, kPreAlarmMax}},
        {*model::rowOf("horizontalsec"), {kHorizontalSecondsMin, kHorizontalSecondsMax}},
    }};
    return rows;
}
} // namespace

CSensorsGroup::CSensorsGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection) {
    for (std::size_t i = 0; i < TimeCount; ++i)
        m_position[i] = timeRows()[i].range.min;
    // The positions follow the model itself (not through the context, whose
    // model first takes a new view's values).
    model::CUnitModel& unit = context.unitModel();
    connect(&unit, &model::CUnitModel::valueChanged, this,
            [this, &unit](int row) { followTime(unit, static_cast<std::size_t>(row)); });

    connection.registerReader(conn::FnShock, [this] { read(); });
    connection.registerWriter(conn::FnShock, kWriteButton, kWriteButton, [this] { write(); });
    connection.registerDecoder(conn::FnShock, [this](const conn::AnswerLine& l) { return shockAnswer(l); });
    connection.registerDecoder(conn::FnPreAlarm,
                               [this](const conn::AnswerLine& l) { return preAlarmAnswer(l); });
}

// A time's position follows every value it takes that is not empty: the
// decimal number the text starts with, held within the scale.
void CSensorsGroup::followTime(const model::CUnitModel& unit, std::size_t row) {
    for (std::size_t i = 0; i < TimeCount; ++i) {
        if (timeRows()[i].row != row)
            continue;
        const std::string text = unit.text(row);
        if (!text.empty())
            m_position[i] = timeRows()[i].range.clamp(conn::decToInt(text));
        return;
    }
}

// ---------------------------------------------------------------- the chain

void CSensorsGroup::read() {
    // The chain is marked only for a command that was sent: a mark left over
    // would turn a later answer of the chain into a write.
    if (m_connection.submitGroupRead(conn::cmd::ShockRead, conn::FnShock)) {
        m_chain = Chain::Read;
    }
}

bool CSensorsGroup::timesHeld() {
    const model::CUnitModel& unit = m_context.unitModel();
    // The chain writes all three times. The view setup empties them while
    // their positions stay where nobody read, typed or loaded them for this
    // unit, so a time that is no number refuses the whole group.
    for (const TimeRow& t : timeRows()) {
        const std::string text = unit.text(t.row);
        if (!isDecimalNumber(text)) {
            m_context.refuseRowNumber(t.row, text);
            return false;
        }
    }
    return true;
}

void CSensorsGroup::write() {
    if (!timesHeld())
        return;
    const model::CUnitModel& unit = m_context.unitModel();
    if (m_connection.submitGroupWrite(shockWriteCommand(unit.on(kShocks1Row), m_position[ShockTime]),
                                      conn::FnShock)) {
        m_chain = Chain::Write;
    }
}

void CSensorsGroup::endChain() {
    m_chain = Chain::None;
    m_connection.endGroupCommands();
}

// A time of the unit's answer, held within its scale.
void CSensorsGroup::showUnitTime(Time time, int seconds) {
    const TimeRow& t = timeRows()[time];
    m_showingUnit = true;
    m_context.unitModel().set(t.row, std::to_string(t.range.clamp(seconds)), model::Origin::Unit);
    m_showingUnit = false;
}

AnswerEnd CSensorsGroup::shockAnswer(const conn::AnswerLine& line) {
    if (line.isRefusal()) {
        // The unit has no shock sensor: the chains go on without the group.
        endChain();
        emit shockSensorMissing();
        return AnswerEnd::Refused;
    }
    const std::optional<ShockAnswer> shock = shockFromAnswer(line);
    if (!shock) {
        endChain();
        return AnswerEnd::Stop;
    }
    showUnitTime(ShockTime, shock->seconds);

    model::CUnitModel& unit = m_context.unitModel();
    if (m_connection.groupWriting() && m_chain == Chain::Write) {
        int mode;
        if (unit.on(kShocks1Row)) {
            mode = kSensorModeShock1;
        } else if (shock->shock1) {
            unit.set(kShocks1Row, true, model::Origin::Unit);
            mode = kSensorModeShock1;
        } else {
            mode = sensorModeWord(
                {false, unit.on(kShocks2Row), unit.on(kHorizontalRow), unit.on(kAccelerometerRow)});
        }
        const std::string command =
            preAlarmWriteCommand(m_position[PreAlarmTime], m_position[HorizontalTime], mode);
        if (m_connection.submitCommand(command, conn::FnPreAlarm))
            return AnswerEnd::Pending;
        endChain();
        return AnswerEnd::Stop;
    }
    if (m_connection.groupReading() && m_chain == Chain::Read) {
        if (m_connection.submitCommand(conn::cmd::PreAlarmRead, conn::FnPreAlarm))
            return AnswerEnd::Pending;
        endChain();
        return AnswerEnd::Stop;
    }
    return AnswerEnd::Done;
}

AnswerEnd CSensorsGroup::preAlarmAnswer(const conn::AnswerLine& line) {
    endChain();
    const std::optional<PreAlarmAnswer> a = preAlarmFromAnswer(line);
    if (!a)
        return AnswerEnd::Stop;
    showUnitTime(PreAlarmTime, a->preAlarm);
    showUnitTime(HorizontalTime, a->horizontalSeconds);

    // Every mode off first, then the unit's: shock mode 1 runs alone.
    model::CUnitModel& unit = m_context.unitModel();
    for (std::size_t row : {kShocks1Row, kShocks2Row, kHorizontalRow, kAccelerometerRow})
        unit.set(row, false, model::Origin::Unit);
    if (a->modes.shock1) {
        unit.set(kShocks1Row, true, model::Origin::Unit);
    } else {
        unit.set(kShocks2Row, a->modes.shock2, model::Origin::Unit);
        unit.set(kHorizontalRow, a->modes.horizontal, model::Origin::Unit);
        unit.set(kAccelerometerRow, a->modes.accelerometer, model::Origin::Unit);
    }
    emit modesRead(unit.on(kShocks1Row) || unit.on(kShocks2Row), unit.on(kHorizontalRow));
    m_context.groupValuesShown(kReadButton, kWriteButton);
    return AnswerEnd::Done;
}
