/*
 * Ties the options word and the range alarm to the connection. For each of the two function ids it
 * registers a reader that sends a fixed read command, a writer that builds its command from the
 * unit model's values, and a decoder that puts the answer into the model. A decoded answer also
 * calls groupValuesShown with the group's read and write marks. A range write with a field that
 * does not fit sends nothing and is reported instead.
 */
#include "params/OptionsGroup.h"

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "model/UnitModel.h"
#include "params/GroupToolkit.h"
#include "params/Options.h"
#include "params/UnitContext.h"

namespace {
const std::size_t kOptionsRow = *model::rowOf("optionsBronda");
const std::size_t kRangeOffRow = *model::rowOf("cb_range_off");
const std::size_t kRangeRow = *model::rowOf("rangeal");
const std::size_t kRssiRow = *model::rowOf("rangerssi");
const char* const kOptionsRead = "ButtonOptionsBronda_R";
const char* const kOptionsWrite = "ButtonOptionsBronda_W";
} // namespace

COptionsGroup::COptionsGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection) {
    setObjectName(QStringLiteral("COptionsGroup"));
    connection.registerReader(conn::FnOptions, [this] { optionsRead(); });
    connection.registerReader(conn::FnRangeAlarm, [this] { rangeRead(); });
    connection.registerWriter(conn::FnOptions, kOptionsWrite, kOptionsWrite, [this] { optionsWrite(); });
    connection.registerWriter(conn::FnRangeAlarm, "ButtonRangeAl_W", "ButtonRangeAl_W",
                              [this] { rangeWrite(); });
    connection.registerDecoder(conn::FnOptions,
                               [this](const conn::AnswerLine& l) { return optionsAnswer(l); });
    connection.registerDecoder(conn::FnRangeAlarm,
                               [this](const conn::AnswerLine& l) { return rangeAnswer(l); });
}

// ---------------------------------------------------------------- options word

void COptionsGroup::optionsRead() {
    m_connection.submitCommand(conn::cmd::OptionsRead, conn::FnOptions);
}

void COptionsGroup::optionsWrite() {
    // The flags of the word; bits without an option are not written.
    const params::OptionBoxes flags = params::boxesFromOptionsWord(m_context.unitModel().optionsWord());
    // The round trip through the flags also sets bit 4: a model word of 0x0809 holds only bits
    // without a box and is written as 0x0010.
    m_connection.submitCommand(params::optionsWriteCommand(flags), conn::FnOptions);
}

AnswerEnd COptionsGroup::optionsAnswer(const conn::AnswerLine& line) {
    const std::optional<uint16_t> word = params::optionsWordFromAnswer(line);
    // A failure answer, or a word that is not a hex field, ends with Stop and leaves the model as
    // it was.
    if (!word)
        return AnswerEnd::Stop;
    m_context.unitModel().set(kOptionsRow, params::optionsWordText(*word), model::Origin::Unit);
    m_context.groupValuesShown(kOptionsRead, kOptionsWrite);
    return AnswerEnd::Done;
}

// ---------------------------------------------------------------- range alarm

void COptionsGroup::rangeRead() {
    m_connection.submitCommand(conn::cmd::RangeAlarmRead, conn::FnRangeAlarm);
}

void COptionsGroup::rangeWrite() {
    const model::CUnitModel& unit = m_context.unitModel();
    const std::string value = unit.text(kRangeRow);
    const std::string rssi = unit.text(kRssiRow);
    // The range-off box decides whether the value edit is checked at all.
    const params::RangeWrite w = params::rangeWriteFromTexts(unit.on(kRangeOffRow), value, rssi);
    if (w.bad == params::RangeField::Value) {
        const QString why = m_context
                                .programText("txtRangeAlInvalid", "Range alarm value \"%1\" is not a number "
                                                                  "from 0 to 255")
                                .arg(groupkit::fromDeviceText(value));
        // The flag tells which field was refused: false for the value, true for the RSSI
        // threshold.
        emit rangeFieldRefused(false, why);
        refuse(why);
        return;
    }
    if (w.bad == params::RangeField::Rssi) {
        const QString why = m_context
                                .programText("txtRangeRssiInvalid", "RSSI threshold \"%1\" is not a number "
                                                                    "from 0 to 63")
                                .arg(groupkit::fromDeviceText(rssi));
        emit rangeFieldRefused(true, why);
        refuse(why);
        return;
    }
    // Reached only when both texts fit, so the command is never empty here.
    m_connection.submitCommand(w.command, conn::FnRangeAlarm);
}

AnswerEnd COptionsGroup::rangeAnswer(const conn::AnswerLine& line) {
    const std::optional<params::RangeAlarm> range = params::rangeAlarmFromAnswer(line);
    if (!range)
        return AnswerEnd::Stop;
    model::CUnitModel& unit = m_context.unitModel();
    unit.set(kRangeRow, params::rangeValueText(range->value), model::Origin::Unit);
    // The off box follows the value: an answer value of 0 shows "  0" with the box set, matching a
    // write that sends 0 while the box is set.
    unit.set(kRangeOffRow, range->value == 0, model::Origin::Unit);
    unit.set(kRssiRow, params::rangeRssiText(range->rssi), model::Origin::Unit);
    m_context.groupValuesShown("ButtonRangeAl_R", "ButtonRangeAl_W");
    return AnswerEnd::Done;
}

void COptionsGroup::refuse(const QString& message) {
    // Both range refusals get this same prefix ahead of the field's own reason.
    m_context.reportRefusal(
        m_context.programText("txtRangeNotWritten", "Range alarm not written: %1").arg(message));
}
