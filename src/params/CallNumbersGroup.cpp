/*
 * Binds the call-number functions to the connection: it registers decoders for seven function ids,
 * and readers and writers for six of them, with the busy timer handled only inside the busy-number
 * chain. Every value comes from or goes into a unit-model row looked up by name. Each write first
 * checks the typed value and refuses it through the context, so nothing is sent for a bad value.
 * The busy numbers run as a chain: the command for index 0 starts it and each answer sends the
 * next index. After index 3 the chain goes on to the busy timer, or in the Lumo view to the
 * alarm-number write, whose answer ends it. The dial-pause write needs a word read from the same
 * unit first.
 */
#include "params/CallNumbersGroup.h"

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "model/UnitModel.h"
#include "params/CallNumbers.h"
#include "params/GroupToolkit.h"
#include "params/UnitContext.h"

#include <array>

using namespace conn;
using params::RecordKind;

namespace {
// The rows are looked up once, at static initialisation, and every instance of the group shares
// them.
const std::size_t kAlarmRow = *model::rowOf("alarmnr");
const std::size_t kAlarmFlagRow = *model::rowOf("cb_alarm_no");
const std::size_t kPinRow = *model::rowOf("pin");
const std::size_t kPcNumberRow = *model::rowOf("pcnummer");
// Entry k is the row of busy number k, the same index the write record carries at position 0 and
// the answer carries at position 4.
const std::array<std::size_t, 4> kBusyRows = {*model::rowOf("busynoone"), *model::rowOf("busynotwo"),
                                              *model::rowOf("busynothree"), *model::rowOf("busynofour")};
const std::size_t kBusyTimerRow = *model::rowOf("busytimer");
const std::size_t kConfirmationRow = *model::rowOf("cb_confirmation");
// Entry i is off-hook mode i: the write sends the index of a checked row as the mode, and the
// answer checks the row of the decoded mode.
const std::array<std::size_t, 4> kOffHookRows = {*model::rowOf("rb_offhook_0"), *model::rowOf("rb_offhook_1"),
                                                 *model::rowOf("rb_offhook_2"), *model::rowOf("rb_offhook_3")};
const std::size_t kOnHookRow = *model::rowOf("onhook");
const std::size_t kDialPauseRow = *model::rowOf("cb_dial_pause");

// The busy timer's range, 25 to 1280 seconds, is used both for typed texts and for decoded
// answers.
const groupkit::ValueRange kBusyTimerRange{params::kBusyTimerMin, params::kBusyTimerMax};

// The scale position a busy-timer text stands for: the decimal number it
// starts with, held within the range (the window's rule for its scale).
int busyTimerPositionOf(const std::string& text) {
    // For example, "2000" gives 1280 and "10" gives 25, because the number is held within the
    // range.
    return kBusyTimerRange.clamp(decToInt(text));
}

} // namespace

// The position starts at the lower end of the range, 25, until a non-empty timer text arrives.
CCallNumbersGroup::CCallNumbersGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection),
      m_busyTimerPosition(kBusyTimerRange.clamp(0)) {
    setObjectName(QStringLiteral("CCallNumbersGroup"));

    // A decoder gets each answer line for its function id and returns Done, Pending while a chain
    // step is still awaited, or Stop.
    connection.registerDecoder(FnAlarmNr, [this](const AnswerLine& l) { return alarmNrAnswer(l); });
    connection.registerDecoder(FnPin, [this](const AnswerLine& l) { return pinAnswer(l); });
    connection.registerDecoder(FnPcNumber, [this](const AnswerLine& l) { return pcNrAnswer(l); });
    connection.registerDecoder(FnBusyNumbers, [this](const AnswerLine& l) { return busyNoAnswer(l); });
    connection.registerDecoder(FnBusyTimer, [this](const AnswerLine& l) { return busyTimerAnswer(l); });
    connection.registerDecoder(FnOffHook, [this](const AnswerLine& l) { return offHookAnswer(l); });
    connection.registerDecoder(FnDialPause, [this](const AnswerLine& l) { return dialPauseAnswer(l); });

    // There is no reader for the busy timer: it is read only as the last step of the busy-number
    // read chain.
    connection.registerReader(FnAlarmNr, [this] { alarmNrRead(); });
    connection.registerReader(FnPin, [this] { pinRead(); });
    connection.registerReader(FnPcNumber, [this] { pcNrRead(); });
    connection.registerReader(FnBusyNumbers, [this] { busyNoRead(); });
    connection.registerReader(FnOffHook, [this] { offHookRead(); });
    connection.registerReader(FnDialPause, [this] { dialPauseRead(); });

    // There is no writer for the busy timer: outside the Lumo view it is written only as the last
    // step of the busy-number write chain.
    connection.registerWriter(FnAlarmNr, "ButtonAlarmNr_W", nullptr, [this] { alarmNrWrite(); });
    connection.registerWriter(FnPin, "ButtonPin_W", "ButtonPin_W", [this] { pinWrite(); });
    connection.registerWriter(FnOffHook, "ButtonOffHook_W", "ButtonOffHook_W", [this] { offHookWrite(); });
    connection.registerWriter(FnBusyNumbers, "ButtonBusyNo_W", "ButtonBusyNoLumo_W", [this] { busyNoWrite(); });
    connection.registerWriter(FnDialPause, "ButtonDialPause_W", nullptr, [this] { dialPauseWrite(); });
    connection.registerWriter(FnPcNumber, "ButtonPCNr_W", "ButtonPCNr_W", [this] { pcNrWrite(); });

    // The busy timer's position follows every text of the timer but an empty one.
    const model::CUnitModel* unit = &context.unitModel();
    // Only changes to the timer row move the position, so the lambda returns at once for every
    // other row.
    connect(unit, &model::CUnitModel::valueChanged, this, [this, unit](int row) {
        if (static_cast<std::size_t>(row) != kBusyTimerRow)
            return;
        const std::string text = unit->text(kBusyTimerRow);
        if (!text.empty())
            m_busyTimerPosition = busyTimerPositionOf(text);
    });
}

// ------------------------------------------------------------------ checks

bool CCallNumbersGroup::alarmNumberFits() {
    const std::string number = m_context.unitModel().text(kAlarmRow);
    if (params::numberFits(RecordKind::AlarmNumber, number))
        return true;
    // The refused text is passed along with the row, and false tells the caller to send nothing.
    m_context.refuseRowValue(kAlarmRow, number);
    return false;
}

// All four numbers are checked on each call, including the calls made in the middle of a chain,
// not only the one about to be sent.
bool CCallNumbersGroup::busyNumbersFit() {
    const model::CUnitModel& unit = m_context.unitModel();
    for (std::size_t row : kBusyRows) {
        const std::string number = unit.text(row);
        if (!params::numberFits(RecordKind::BusyNumber, number)) {
            m_context.refuseRowValue(row, number);
            return false;
        }
    }
    // In the Lumo view the alarm number is checked here as well, so an unfit alarm number stops
    // the chain before busy number 0 is sent.
    if (m_context.isLumoView()) // the chain ends with the alarm-number write
        return alarmNumberFits();
    // The chain ends with the busy timer. An empty timer means the group was
    // never read or loaded: the scale's start position would be written as a
    // value nobody saw.
    if (unit.text(kBusyTimerRow).empty()) {
        m_context.refuseRowNumber(kBusyTimerRow, std::string());
        return false;
    }
    return true;
}

// An empty text falls back to the last position a non-empty text gave, so emptying the field does
// not move the written value.
int CCallNumbersGroup::busyTimerPosition() const {
    const std::string text = m_context.unitModel().text(kBusyTimerRow);
    return text.empty() ? m_busyTimerPosition : busyTimerPositionOf(text);
}

// ------------------------------------------------------------------ read and write

void CCallNumbersGroup::alarmNrRead() {
    m_connection.submitCommand(cmd::AlarmNrRead, FnAlarmNr);
}

void CCallNumbersGroup::alarmNrWrite() {
    if (!alarmNumberFits())
        return;
    const model::CUnitModel& unit = m_context.unitModel();
    // The flag comes from the checkbox row, not from the number text.
    m_connection.submitCommand(params::alarmNumberWriteCommand(unit.text(kAlarmRow), unit.on(kAlarmFlagRow)),
                               FnAlarmNr);
}

void CCallNumbersGroup::pinRead() {
    m_connection.submitCommand(cmd::PinRead, FnPin);
}

void CCallNumbersGroup::pinWrite() {
    const std::string pin = m_context.unitModel().text(kPinRow);
    if (!params::pinFits(pin)) {
        m_context.refuseRowValue(kPinRow, pin);
        return;
    }
    // For example, "1234" is read as 0x1234 and printed by %04x as "1234".
    m_connection.submitCommand(params::pinWriteCommand(pin), FnPin);
}

void CCallNumbersGroup::pcNrRead() {
    m_connection.submitCommand(cmd::PcNumberRead, FnPcNumber);
}

void CCallNumbersGroup::pcNrWrite() {
    const std::string number = m_context.unitModel().text(kPcNumberRow);
    if (!params::numberFits(RecordKind::PcNumber, number)) {
        m_context.refuseRowValue(kPcNumberRow, number);
        return;
    }
    m_connection.submitCommand(params::pcNumberWriteCommand(number), FnPcNumber);
}

void CCallNumbersGroup::busyNoRead() {
    // Only index 0 is sent here; busyNoAnswer sends each following index while the connection
    // reports a group read.
    m_connection.submitGroupRead(params::busyNumberReadCommand(0), FnBusyNumbers);
}

void CCallNumbersGroup::busyNoWrite() {
    // Every number of the chain is checked before the first is sent, so a
    // refused one never leaves the unit with half the group written.
    if (!busyNumbersFit())
        return;
    // The chain starts with busy number 0, and busyNoAnswer sends the rest while the connection
    // reports a group write.
    m_connection.submitGroupWrite(params::busyNumberWriteCommand(0, m_context.unitModel().text(kBusyRows[0])),
                                  FnBusyNumbers);
}

void CCallNumbersGroup::offHookRead() {
    m_connection.submitCommand(cmd::OffHookRead, FnOffHook);
}

void CCallNumbersGroup::offHookWrite() {
    const model::CUnitModel& unit = m_context.unitModel();
    int mode = -1;
    // If more than one row is on, the last one wins: with rows 1 and 3 on, the mode is 3.
    for (int i = 0; i < 4; ++i)
        if (unit.on(kOffHookRows[static_cast<std::size_t>(i)]))
            mode = i;
    if (mode < 0) {
        // Without a chosen mode the write would send a mode nobody chose.
        m_context.reportRefusal(
            m_context.programText("txtNoOffHookMode", "Off-hook: no mode is chosen; nothing was written."));
        return;
    }
    const std::string onHook = unit.text(kOnHookRow);
    // The value is nullopt for an empty text, a non-numeric text or one above 255, for example
    // "300"; the write is then refused.
    const auto time = params::onHookValue(onHook);
    if (!time) {
        m_context.refuseRowNumber(kOnHookRow, onHook);
        return;
    }
    m_connection.submitCommand(params::offHookWriteCommand(mode, *time), FnOffHook);
}

void CCallNumbersGroup::dialPauseRead() {
    m_connection.submitCommand(cmd::DialPauseRead, FnDialPause);
}

void CCallNumbersGroup::dialPauseWrite() {
    // In the Lumo view the write does nothing and shows no message.
    if (m_context.isLumoView())
        return;
    // The command carries the unit's pause time along with the switch. Before
    // it was read from this unit the word is a start value (or another
    // unit's): writing it would overwrite the unit's pause time.
    if (m_dialPauseUnit != m_context.unitSerialNumber()) {
        m_context.reportRefusal(
            m_context.programText("txtNotReadFromUnit", "%1: not read from this unit; nothing was written.")
                .arg(m_context.rowCaption(kDialPauseRow)));
        return;
    }
    // The stored second word goes back unchanged; only the switch comes from the model.
    m_connection.submitCommand(
        params::dialPauseWriteCommand(m_context.unitModel().on(kDialPauseRow), dialPauseWord), FnDialPause);
}

// ------------------------------------------------------------------ answers

// A number read from an answer; an empty one is said to be empty.
void CCallNumbersGroup::showNumber(std::size_t row, const std::string& number) {
    // Origin::Unit marks the value as coming from the device, unlike a typed value.
    m_context.unitModel().set(row, number, model::Origin::Unit);
    if (number.empty())
        emit emptyNumberRead(static_cast<int>(row));
}

AnswerEnd CCallNumbersGroup::alarmNrAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    m_context.unitModel().set(kAlarmFlagRow, params::alarmFlagFromAnswer(line), model::Origin::Unit);
    // Position 4 holds the flag, so the number starts at position 5.
    showNumber(kAlarmRow, params::numberFromAnswer(line, 5));
    // Which button pair is enabled depends on the view: the Lumo pair in the Lumo view, the
    // alarm-number pair otherwise.
    if (m_context.isLumoView())
        m_context.groupValuesShown("ButtonBusyNoLumo_R", "ButtonBusyNoLumo_W");
    else
        m_context.groupValuesShown("ButtonAlarmNr_R", "ButtonAlarmNr_W");
    if (m_connection.groupWriting()) {
        // The alarm-number write that ends a busy-number write in the Lumo view.
        m_connection.endGroupCommands();
    }
    return AnswerEnd::Done;
}

AnswerEnd CCallNumbersGroup::pinAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    m_context.unitModel().set(kPinRow, params::pinFromAnswer(line), model::Origin::Unit);
    m_context.groupValuesShown("ButtonPin_R", "ButtonPin_W");
    return AnswerEnd::Done;
}

AnswerEnd CCallNumbersGroup::pcNrAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    showNumber(kPcNumberRow, params::numberFromAnswer(line, 4));
    m_context.groupValuesShown("ButtonPCNr_R", "ButtonPCNr_W");
    return AnswerEnd::Done;
}

AnswerEnd CCallNumbersGroup::busyNoAnswer(const AnswerLine& line) {
    // On a failed answer the group commands end, so the chain's group state does not outlast it.
    if (!line.isSuccess()) {
        m_connection.endGroupCommands();
        return AnswerEnd::Stop;
    }
    const char k = line.at(4);
    // Any index character other than "0", "1" or "2" counts as 3: for example, an answer with "2"
    // at position 4 fills busy row 2, and the chain then sends the command for index 3.
    const int shown = (k == '0' || k == '1' || k == '2') ? k - '0' : 3;
    showNumber(kBusyRows[static_cast<std::size_t>(shown)], params::numberFromAnswer(line, 5));

    bool sent = false;
    if (shown < 3) {
        const int next = shown + 1;
        if (m_connection.groupWriting()) {
            // The next number is taken from the model only now, so a value typed during the chain
            // is the one sent.
            const std::string number = m_context.unitModel().text(kBusyRows[static_cast<std::size_t>(next)]);
            // Checked again: the technician may have typed while the chain ran.
            if (!busyNumbersFit())
                return AnswerEnd::Stop;
            sent = m_connection.submitCommand(params::busyNumberWriteCommand(next, number), FnBusyNumbers);
        } else if (m_connection.groupReading()) {
            sent = m_connection.submitCommand(params::busyNumberReadCommand(next), FnBusyNumbers);
        } else {
            return AnswerEnd::Done; // a single answer outside a chain
        }
    } else if (m_connection.groupWriting()) {
        const model::CUnitModel& unit = m_context.unitModel();
        if (m_context.isLumoView()) {
            if (!alarmNumberFits())
                return AnswerEnd::Stop;
            sent = m_connection.submitCommand(
                params::alarmNumberWriteCommand(unit.text(kAlarmRow), unit.on(kAlarmFlagRow)), FnAlarmNr);
        } else {
            sent = m_connection.submitCommand(
                params::busyTimerWriteCommand(unit.on(kConfirmationRow), busyTimerPosition()), FnBusyTimer);
        }
    } else if (m_connection.groupReading()) {
        sent = m_connection.submitCommand(cmd::BusyTimerRead, FnBusyTimer);
    } else {
        return AnswerEnd::Done;
    }
    // Pending keeps the chain open for the next answer; a command that could not be sent stops it.
    return sent ? AnswerEnd::Pending : AnswerEnd::Stop;
}

AnswerEnd CCallNumbersGroup::busyTimerAnswer(const AnswerLine& line) {
    // The group commands end before any check, so the chain also ends on a failed or malformed
    // answer.
    m_connection.endGroupCommands();
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = params::busyTimerFromAnswer(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const params::BusyTimer& timer = *decoded;
    model::CUnitModel& unit = m_context.unitModel();
    // The timer as its scale holds it.
    unit.set(kBusyTimerRow, std::to_string(kBusyTimerRange.clamp(timer.position)), model::Origin::Unit);
    // The signal comes after the timer text is set, so a listener moving the scale reads the new
    // value.
    emit busyTimerRead();
    unit.set(kConfirmationRow, timer.confirmation, model::Origin::Unit);
    m_context.groupValuesShown("ButtonBusyNo_R", "ButtonBusyNo_W");
    if (m_context.isLumoView()) {
        // The Lumo busy numbers shown by this chain enabled the Lumo pair.
        m_context.groupValuesShown("ButtonBusyNoLumo_R", "ButtonBusyNoLumo_W");
    }
    return AnswerEnd::Done;
}

AnswerEnd CCallNumbersGroup::offHookAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = params::offHookFromAnswer(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const params::OffHook& o = *decoded;
    model::CUnitModel& unit = m_context.unitModel();
    // One mode of four: the one chosen before goes off first.
    const auto chosen = static_cast<std::size_t>(o.mode);
    for (std::size_t i = 0; i < kOffHookRows.size(); ++i)
        if (i != chosen)
            unit.set(kOffHookRows[i], false, model::Origin::Unit);
    unit.set(kOffHookRows[chosen], true, model::Origin::Unit);
    unit.set(kOnHookRow, std::to_string(o.onHookTime), model::Origin::Unit);
    m_context.groupValuesShown("ButtonOffHook_R", "ButtonOffHook_W");
    return AnswerEnd::Done;
}

AnswerEnd CCallNumbersGroup::dialPauseAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = params::dialPauseFromAnswer(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const params::DialPause& d = *decoded;
    // The word and the unit it came from are stored together; together they let dialPauseWrite
    // send for this serial number.
    dialPauseWord = d.word;
    m_dialPauseUnit = m_context.unitSerialNumber();
    m_context.unitModel().set(kDialPauseRow, d.on, model::Origin::Unit);
    m_context.groupValuesShown("ButtonDialPause_R", "ButtonDialPause_W");
    return AnswerEnd::Done;
}
