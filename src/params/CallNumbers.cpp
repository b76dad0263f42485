/*
 * Builds and reads the unit's digit records for alarm, PC and busy numbers, and encodes and
 * decodes the PIN, busy timer, off-hook and dial-pause registers. The "fits" and value checks
 * decide whether a typed value can be written. The write-command functions then build on
 * buildRecord or on the encoders here, and the FromAnswer functions read the same layouts back
 * from answer lines.
 */
#include "params/CallNumbers.h"

#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"
#include "params/NumberText.h"

namespace params {

namespace {

bool isDialChar(char c) {
    return isDigit(c) || c == '*' || c == '#';
}

bool isBlankPosition(std::size_t pos) {
    // A record is groups of four characters separated by blanks, so offsets 4, 9, 14 and so on
    // hold the blanks.
    return pos % 5 == 4;
}

// Eight groups of four plus seven blanks: the length of the "ffff ..." template in buildRecord.
constexpr std::size_t kRecordLength = 39;

} // namespace

// ------------------------------------------------------------------ digit records

bool numberFits(RecordKind kind, std::string_view number) {
    if (number.size() > kMaxNumberLength)
        return false;
    for (char c : number) {
        // PC numbers take any printable ASCII character; the other kinds only take digits, '*' and
        // '#'.
        if (kind == RecordKind::PcNumber) {
            if (c < 0x20 || c > 0x7e)
                return false;
        } else if (!isDialChar(c)) {
            return false;
        }
    }
    return true;
}

std::string buildRecord(RecordKind kind, std::string_view number, bool flag, int index) {
    // Unused positions stay 'f'; numberFromAnswer stops at 'F', which marks the end of a number.
    std::string record = "ffff ffff ffff ffff ffff ffff ffff ffff";
    // Character 0 holds the alarm flag ('c'/'d') or the busy index, so those numbers start at
    // position 1. A PC number uses position 0 as well.
    std::size_t pos = 1;
    switch (kind) {
    case RecordKind::AlarmNumber:
        record[0] = flag ? 'c' : 'd';
        break;
    case RecordKind::PcNumber:
        pos = 0;
        break;
    case RecordKind::BusyNumber:
        // Only the low two bits of the index are used, so indices 4 and up wrap round to 0..3.
        record[0] = static_cast<char>('0' + (index & 3));
        if (number.size() > kMaxNumberLength)
            number = number.substr(0, kMaxNumberLength);
        break;
    }
    for (char c : number) {
        // Example: alarm "12*" with the flag on gives "c12c ffff ...": the '*' becomes 'c' at
        // position 3, and position 4 is skipped as the blank.
        if (isBlankPosition(pos))
            ++pos;
        if (pos >= kRecordLength)
            break; // the record is full; numberFits keeps a write from getting here
        if (isDigit(c))
            record[pos] = c;
        else if (c == '*')
            record[pos] = 'c';
        else if (kind != RecordKind::PcNumber || c == '#')
            record[pos] = 'd';
        ++pos;
    }
    return record;
}

std::string alarmNumberWriteCommand(std::string_view number, bool flag) {
    return conn::formatCommand(conn::cmd::AlarmNrWrite, {buildRecord(RecordKind::AlarmNumber, number, flag)});
}

std::string pcNumberWriteCommand(std::string_view number) {
    return conn::formatCommand(conn::cmd::PcNumberWrite, {buildRecord(RecordKind::PcNumber, number)});
}

std::string busyNumberWriteCommand(int index, std::string_view number) {
    return conn::formatCommand(conn::cmd::BusyNumbersWrite,
                               {buildRecord(RecordKind::BusyNumber, number, false, index)});
}

std::string busyNumberReadCommand(int index) {
    // The first busy number has its own read command; later ones carry the index digit (low two
    // bits).
    if (index == 0)
        return std::string(conn::cmd::BusyNumbersReadFirst);
    return conn::formatCommand(conn::cmd::BusyNumbersReadNext, {static_cast<char>('0' + (index & 3))});
}

std::string numberFromAnswer(const conn::AnswerLine& line, std::size_t from) {
    std::string number;
    // Spaces are skipped, so the groups of the record join up again. Reading stops at 'F', ';' or
    // kMaxNumberLength characters.
    for (std::size_t pos = from; pos < line.size() && number.size() < kMaxNumberLength; ++pos) {
        const char c = line.at(pos);
        if (c == 'F' || c == ';')
            break;
        if (c == ' ')
            continue;
        number += c == 'C' ? '*' : c == 'D' ? '#' : c;
    }
    return number;
}

bool alarmFlagFromAnswer(const conn::AnswerLine& line) {
    return line.at(4) == 'C';
}

// ------------------------------------------------------------------ PIN

bool pinFits(std::string_view pin) {
    if (pin.size() != 4)
        return false;
    for (char c : pin)
        if (!isDigit(c))
            return false;
    return true;
}

std::string pinWriteCommand(std::string_view pin) {
    // pinFits is expected to have passed. The digits go through hexToInt, not a decimal
    // conversion.
    return conn::formatCommand(conn::cmd::PinWrite, {conn::hexToInt(pin)});
}

std::string pinFromAnswer(const conn::AnswerLine& line) {
    return line.field(4, 4);
}

// ------------------------------------------------------------------ busy timer

std::optional<BusyTimer> busyTimerFromAnswer(const conn::AnswerLine& line) {
    const auto field = line.hexAt(11);
    if (!field)
        return std::nullopt;
    BusyTimer t;
    const int64_t code = *field;
    // Example: code 3 gives 3 * 5 + 25 = 40. Codes above 251 go straight to the maximum, so the
    // 64-bit product is never narrowed from a huge code.
    t.position = code > 251 ? kBusyTimerMax : clampBusyTimer(static_cast<int32_t>(code * 5 + 25));
    t.confirmation = line.at(7) == '1';
    return t;
}

int busyTimerCode(int position) {
    // Integer division, so a position between steps of 5 rounds down to the step below.
    return (clampBusyTimer(position) - kBusyTimerMin) / 5;
}

std::string busyTimerWriteCommand(bool confirmation, int position) {
    return conn::formatCommand(conn::cmd::BusyTimerWrite, {confirmation ? 1 : 0, busyTimerCode(position)});
}

int clampBusyTimer(int32_t value) {
    if (value < kBusyTimerMin)
        return kBusyTimerMin;
    if (value > kBusyTimerMax)
        return kBusyTimerMax;
    return value;
}

// ------------------------------------------------------------------ off-hook

std::optional<OffHook> offHookFromAnswer(const conn::AnswerLine& line) {
    const auto mode = line.hexField(7, 1);
    const auto time = line.hexField(11, 2);
    if (!mode || !time)
        return std::nullopt;
    OffHook o;
    // The mode is the single hex character at offset 7 (low two bits kept); the on-hook time is
    // the two hex characters at offset 11.
    o.mode = *mode & 3;
    o.onHookTime = *time & 0xFF;
    return o;
}

std::optional<int> onHookValue(std::string_view text) {
    // One to three decimal digits up to 255. Empty text, "256" or "1a" give nothing.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 255)
        return std::nullopt;
    return v;
}

std::string offHookWriteCommand(int mode, int onHookTime) {
    // The masks keep the mode within one nibble and the time within one byte of the command.
    return conn::formatCommand(conn::cmd::OffHookWrite, {mode & 0xF, onHookTime & 0xFF});
}

// ------------------------------------------------------------------ dial pause

std::optional<DialPause> dialPauseFromAnswer(const conn::AnswerLine& line) {
    const auto word = line.hexAt(9);
    if (!word)
        return std::nullopt;
    DialPause d;
    // The on flag is character 7; the 16-bit word is the hex field that starts at offset 9.
    d.on = line.at(7) == '1';
    d.word = static_cast<uint16_t>(*word);
    return d;
}

std::string dialPauseWriteCommand(bool on, uint16_t word) {
    return conn::formatCommand(conn::cmd::DialPauseWrite, {on ? 1 : 0, static_cast<int>(word)});
}

} // namespace params
