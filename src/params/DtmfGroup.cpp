#include "params/DtmfGroup.h"

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "model/UnitModel.h"
#include "params/Dtmf.h"
#include "params/GroupToolkit.h"
#include "params/NumberText.h"
#include "params/UnitContext.h"

#include <array>

using namespace conn;
using namespace params;

namespace {
// The five values of the group: their row of the model, the codec's range
// and the position a text stands for.
struct ValueRow {
    std::size_t row;
    groupkit::ValueRange range;
    int (*position)(const std::string&);
};

const std::array<ValueRow, 5>& valueRows() {
    static const std::array<ValueRow, 5> rows{{
        {*model::rowOf("BS_quantity"), {kBaseStationsMin, kBaseStationsMax}, baseStationsPosition},
        {*model::rowOf("BS_width"), {kParkLengthMin, kParkLengthMax}, parkLengthPosition},
        {*model::rowOf("dtmf_pulse"), {kTimingMinMs, kTimingMaxMs}, timingPosition},
        {*model::rowOf("dtmf_pause"), {kTimingMinMs, kTimingMaxMs}, timingPosition},
        {*model::rowOf("dtmf_volume"), {kDtmfVolumeMin, kDtmfVolumeMax}, volumePosition},
    }};
    return rows;
}
const std::size_t kProtocolRow = *model::rowOf("dtmf_protocol");

const char* const kNoValuesKey = "txtDtmfNoValues";
const char* const kNoValuesText = "DTMF protocol: no values read or loaded - not written";
} // namespace

CDtmfGroup::CDtmfGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection) {
    setObjectName(QStringLiteral("CDtmfGroup"));
    connection.registerDecoder(FnAlarmProtocol, [this](const AnswerLine& l) { return protocolAnswer(l); });
    connection.registerDecoder(FnDtmf, [this](const AnswerLine& l) { return dtmfAnswer(l); });
    connection.registerReader(FnAlarmProtocol, [this] { read(); });
    connection.registerWriter(FnAlarmProtocol, kWriteButton, kWriteButton, [this] { writeAllStep(); });
}

bool CDtmfGroup::holdsNoValues() const {
    const model::CUnitModel& unit = m_context.unitModel();
    for (const ValueRow& v : valueRows())
        if (!QString::fromStdString(unit.text(v.row)).trimmed().isEmpty())
            return false;
    return true;
}

void CDtmfGroup::endChain() {
    m_chain = Chain::None;
    m_connection.endGroupCommands();
}

// ------------------------------------------------------------------ read and write

void CDtmfGroup::read() {
    // The chain is marked only for a command that was sent: a mark left
    // behind would turn the next answer of another group into a chain step.
    if (m_connection.submitGroupRead(cmd::AlarmProtocolRead, FnAlarmProtocol)) {
        m_chain = Chain::Read;
    }
}

void CDtmfGroup::writeAllStep() {
    // The view setup leaves the write button enabled; a group that was never
    // read, loaded or edited has nothing to write.
    if (holdsNoValues()) {
        m_context.debugLog(groupkit::deviceText(
                               QString::asprintf("%d[%d]: ", m_context.logTime(), m_connection.ticks()) +
                               m_context.programText(kNoValuesKey, kNoValuesText)) +
                           "\n");
        return;
    }
    write();
}

void CDtmfGroup::write() {
    const model::CUnitModel& unit = m_context.unitModel();
    if (holdsNoValues()) {
        m_context.reportRefusal(m_context.programText(kNoValuesKey, kNoValuesText));
        return;
    }
    // Both commands are checked before the first is sent: each value is
    // written at the position of its scale its text stands for, and only
    // while every value is a number.
    std::array<int, 5> position{};
    for (std::size_t i = 0; i < valueRows().size(); ++i) {
        const ValueRow& v = valueRows()[i];
        const std::string text = unit.text(v.row);
        if (!isDecimalNumber(text)) {
            m_context.reportRefusal(m_context
                                        .programText("txtDtmfValueRefused",
                                                     "%1: no valid value - the DTMF protocol was not written")
                                        .arg(m_context.rowCaption(v.row)));
            return;
        }
        position[i] = v.range.clamp(v.position(text));
    }
    const std::string first = protocolWriteCommand(unit.on(kProtocolRow), position[0], position[1]);
    m_secondWrite = dtmfWriteCommand(position[2], position[3], position[4]);
    if (m_connection.submitGroupWrite(first, FnAlarmProtocol)) {
        m_chain = Chain::Write;
    }
}

// ------------------------------------------------------------------ decoders

AnswerEnd CDtmfGroup::protocolAnswer(const AnswerLine& line) {
    if (!line.isSuccess()) {
        endChain();
        return AnswerEnd::Stop;
    }
    model::CUnitModel& unit = m_context.unitModel();
    const ProtocolAnswer a = decodeProtocol(line);
    unit.set(kProtocolRow, a.active, model::Origin::Unit);
    if (a.active)
        emit protocolActiveRead();
    unit.set(valueRows()[0].row, a.baseStations, model::Origin::Unit);
    unit.set(valueRows()[1].row, a.parkLength, model::Origin::Unit);

    // The second command follows only for the chain this group started and
    // while its flag is still set.
    const Chain chain = m_chain;
    if (chain == Chain::Write && m_connection.groupWriting()) {
        if (m_connection.submitCommand(m_secondWrite, FnDtmf))
            return AnswerEnd::Pending;
    } else if (chain == Chain::Read && m_connection.groupReading()) {
        if (m_connection.submitCommand(cmd::DtmfRead, FnDtmf))
            return AnswerEnd::Pending;
    } else {
        endChain();
        return AnswerEnd::Done;
    }
    // The second command could not be sent: the chain ends here.
    endChain();
    return AnswerEnd::Stop;
}

AnswerEnd CDtmfGroup::dtmfAnswer(const AnswerLine& line) {
    endChain();
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = decodeDtmf(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const DtmfAnswer& a = *decoded;
    model::CUnitModel& unit = m_context.unitModel();
    unit.set(valueRows()[2].row, timingText(a.pulseMs), model::Origin::Unit);
    unit.set(valueRows()[3].row, timingText(a.pauseMs), model::Origin::Unit);
    unit.set(valueRows()[4].row, volumeText(a.volume), model::Origin::Unit);
    m_context.groupValuesShown(kReadButton, kWriteButton);
    return AnswerEnd::Done;
}
