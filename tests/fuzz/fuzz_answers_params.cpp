// The answer decoders of the parameter groups under the fuzz target of
// fuzz_answers.cpp, each with the ranges its header promises, the texts the
// window shows read back by the edit rules to the same values, and the write
// command of the decoded values. The typed-text rules of each group get the
// line as a text as well.
#include "fuzz_answers.h"

#include "params/Audio.h"
#include "params/CallNumbers.h"
#include "params/Dtmf.h"
#include "params/Options.h"
#include "params/Sensors.h"
#include "params/Service.h"
#include "params/Subscription.h"

#include <string>

namespace fuzz {
namespace {

// True only when s has exactly `length` characters, each one '0' to '7'; for example "01234567012"
// with length 11 passes, while a ten-character text or one holding '8' fails.
bool isOctalText(const std::string& s, std::size_t length) {
    if (s.size() != length)
        return false;
    for (char c : s)
        if (c < '0' || c > '7')
            return false;
    return true;
}

// A check digit here is one character, either a decimal digit or '*', the same form
// fuzz_answers.cpp requires of the serial number's IPEI digit.
bool isCheckDigit(const std::string& s) {
    return s.size() == 1 && ((s[0] >= '0' && s[0] <= '9') || s[0] == '*');
}

// ------------------------------------------------------------ subscription

void ac(const conn::AnswerLine& line) {
    const std::string code = params::acFromAnswer(line);
    // Whatever the line holds, the decoded area code must carry no 'F', space or ';'.
    check(code.find_first_of("F ;") == std::string::npos);
    // Only a code acFits accepts is turned into an argument and commands: a nine-character
    // argument with a space at index 4, and well-formed write commands for both values of the
    // first flag.
    if (params::acFits(code)) {
        const std::string argument = params::acArgument(code);
        check(argument.size() == 9 && argument[4] == ' ');
        checkCommand(params::acWriteCommand(false, code));
        checkCommand(params::acWriteCommand(true, code));
    }
}

void park(const conn::AnswerLine& line) {
    const params::ParkAnswer park = params::parkFromAnswer(line);
    // The hexadecimal and octal forms come together: both empty when nothing was decoded,
    // otherwise both set.
    check(park.hex.empty() == park.octal.empty());
    if (park.octal.empty())
        return;
    // Eleven octal digits hold 33 bits; a leading digit of 0 or 1 leaves one bit in the top digit,
    // so 1 + 10 × 3 = 31 bits in all.
    check(isOctalText(park.octal, 11) && park.octal[0] <= '1'); // 31 bits
    check(isCheckDigit(params::parkCheckDigit(park.octal)));
}

void sari(const conn::AnswerLine& line) {
    const auto shown = params::sariFromAnswer(line);
    // sariEntry parses the raw text on its own; a parsed entry has 11 digits, and checkComputed is
    // set exactly when its check text is not empty.
    if (const auto entry = params::sariEntry(line.text()))
        check(entry->digits.size() == 11 && entry->checkComputed == !entry->check.empty());
    if (!shown)
        return;
    check(isOctalText(*shown, 11));
    check(isCheckDigit(params::sariShownCheckDigit(*shown)));
    // A SARI read from the unit can be written back.
    check(params::sariFits(false, *shown) && params::sariFits(true, *shown));
    // Only the write command with the first flag false is built here.
    checkCommand(params::sariWriteCommand(false, *shown));
}

// ------------------------------------------------------------ call numbers

void numbers(const conn::AnswerLine& line) {
    using params::RecordKind;
    // The same line is read as an alarm number (position 5) and a PC number (position 4); the
    // alarm flag's result is discarded, so its decoder only has to survive the input.
    const std::string alarm = params::numberFromAnswer(line, 5);
    const std::string pc = params::numberFromAnswer(line, 4);
    (void)params::alarmFlagFromAnswer(line);
    // Neither number may exceed kMaxNumberLength or hold 'F', ';' or a space.
    for (const std::string& n : {alarm, pc}) {
        check(n.size() <= params::kMaxNumberLength);
        check(n.find_first_of("F; ") == std::string::npos);
    }
    if (params::numberFits(RecordKind::AlarmNumber, alarm)) {
        // An alarm number that fits is also built as busy number 3, so one fitting number drives
        // two command builders.
        checkCommand(params::alarmNumberWriteCommand(alarm, true));
        checkCommand(params::busyNumberWriteCommand(3, alarm));
    }
    if (params::numberFits(RecordKind::PcNumber, pc))
        checkCommand(params::pcNumberWriteCommand(pc));
    // buildRecord gets the raw line as typed text and line.size() % 4 (0 to 3) as its last
    // argument; for each of the three kinds the record must be exactly 39 characters, whatever the
    // text.
    for (const auto kind : {RecordKind::AlarmNumber, RecordKind::PcNumber, RecordKind::BusyNumber})
        check(params::buildRecord(kind, line.text(), false, line.size() % 4).size() == 39);
}

void pin(const conn::AnswerLine& line) {
    const std::string pin = params::pinFromAnswer(line);
    check(pin.size() <= 4);
    if (params::pinFits(pin)) {
        // The four digits go out as they stand.
        const std::string command = params::pinWriteCommand(pin);
        checkCommand(command);
        // The command text must match literally: PIN "1234" gives {'c 66 0 1234 ffff'0dh 0ah}, the
        // quoted characters followed by the bytes 0dh 0ah, the CR LF that checkCommand requires.
        check(command == "{'c 66 0 " + pin + " ffff'0dh 0ah}");
    }
}

void busyTimer(const conn::AnswerLine& line) {
    const auto timer = params::busyTimerFromAnswer(line);
    // The raw line is treated as typed text, read as decimal and clamped, so any input must land
    // between kBusyTimerMin and kBusyTimerMax.
    const int typed = params::clampBusyTimer(conn::decToInt(line.text()));
    check(typed >= params::kBusyTimerMin && typed <= params::kBusyTimerMax);
    if (!timer)
        return;
    const params::BusyTimer& t = *timer;
    check(t.position >= params::kBusyTimerMin && t.position <= params::kBusyTimerMax);
    const int code = params::busyTimerCode(t.position);
    // The code derived from a valid position must lie in 0 to 251.
    check(code >= 0 && code <= 251);
    checkCommand(params::busyTimerWriteCommand(t.confirmation, t.position));
}

void offHook(const conn::AnswerLine& line) {
    // The on-hook edit rule, when it accepts the raw text at all, yields 0 to 255.
    if (const auto typed = params::onHookValue(line.text()))
        check(*typed >= 0 && *typed <= 255);
    const auto decoded = params::offHookFromAnswer(line);
    if (!decoded)
        return;
    const params::OffHook& o = *decoded;
    check(o.mode >= 0 && o.mode <= 3 && o.onHookTime >= 0 && o.onHookTime <= 255);
    checkCommand(params::offHookWriteCommand(o.mode, o.onHookTime));
    // The on-hook time the edit shows reads back to the same value.
    check(params::onHookValue(std::to_string(o.onHookTime)) == o.onHookTime);
}

void dialPause(const conn::AnswerLine& line) {
    // Only a decoded pause builds a command; no range is checked for it.
    if (const auto d = params::dialPauseFromAnswer(line))
        checkCommand(params::dialPauseWriteCommand(d->on, d->word));
}

// ------------------------------------------------------------ options, range

void options(const conn::AnswerLine& line) {
    const auto word = params::optionsWordFromAnswer(line);
    // A word is decoded only from a success answer.
    check(!word || line.isSuccess());
    // A word parsed from typed text, written out by optionsWordText and parsed again, must come
    // back unchanged.
    if (const auto typed = params::optionsWordFromText(line.text()))
        check(params::optionsWordFromText(params::optionsWordText(*typed)) == typed);
    if (!word)
        return;
    const params::OptionBoxes boxes = params::boxesFromOptionsWord(*word);
    const uint16_t written = params::optionsWordFromBoxes(boxes);
    check(params::boxesFromOptionsWord(written) == boxes);
    // Mask 0xD786 keeps the bits the boxes hold; bit 0x0010 is ignored on the written side, so a
    // read word 0xFFFF may write 0xD786 or 0xD796.
    check((written & ~0x0010u) == (*word & 0xD786u)); // the bits that have a box
    check(params::optionsWordFromText(params::optionsWordText(*word)) == word);
    checkCommand(params::optionsWriteCommand(boxes));
}

void range(const conn::AnswerLine& line) {
    (void)params::decimalFromText(line.text());
    const auto range = params::rangeAlarmFromAnswer(line);
    check(!range || line.isSuccess());
    if (!range)
        return;
    // The edits show the values; a write from those texts sends them, or
    // names the field that does not fit.
    const std::string value = params::rangeValueText(range->value);
    const std::string rssi = params::rangeRssiText(range->rssi);
    // The texts the edits show must parse back to the decoded numbers.
    check(params::decimalFromText(value) == range->value && params::decimalFromText(rssi) == range->rssi);
    const params::RangeWrite w = params::rangeWriteFromTexts(false, value, rssi);
    // Whether the values fit is worked out here from the limits, independently of
    // rangeWriteFromTexts.
    const bool fits = range->value >= 0 && range->value <= params::kRangeValueMax && range->rssi >= 0 &&
                      range->rssi <= params::kRangeRssiMax;
    // rangeWriteFromTexts must report no bad field and a non-empty command exactly when both
    // values are in range, and otherwise name a field and give no command.
    check(fits == (w.bad == params::RangeField::None) && fits == !w.command.empty());
    if (fits)
        checkCommand(w.command);
}

// ------------------------------------------------------------ sensors

void shock(const conn::AnswerLine& line) {
    const auto s = params::shockFromAnswer(line);
    check(!s || line.isSuccess());
    if (!s)
        return;
    // Decoded shock seconds lie in the limits and are even.
    check(s->seconds >= params::kShockSecondsMin && s->seconds <= params::kShockSecondsMax &&
          s->seconds % 2 == 0);
    checkCommand(params::shockWriteCommand(s->shock1, s->seconds));
}

void preAlarm(const conn::AnswerLine& line) {
    const auto a = params::preAlarmFromAnswer(line);
    check(!a || line.isSuccess());
    if (!a)
        return;
    // The pre-alarm is even and at most kPreAlarmMax; the horizontal seconds stay within their
    // limits.
    check(a->preAlarm >= 0 && a->preAlarm <= params::kPreAlarmMax && a->preAlarm % 2 == 0);
    check(a->horizontalSeconds >= params::kHorizontalSecondsMin &&
          a->horizontalSeconds <= params::kHorizontalSecondsMax);
    const int word = params::sensorModeWord(a->modes);
    // The sensor modes pack into a word of 0 to 8 that unpacks to the same modes.
    check(params::sensorModesFromWord(word) == a->modes && word >= 0 && word <= 8);
    checkCommand(params::preAlarmWriteCommand(a->preAlarm, a->horizontalSeconds, word));
}

// ------------------------------------------------------------ audio, ring

void audio(const conn::AnswerLine& line) {
    const std::string& typed = line.text();
    // The raw line also goes through three edit rules as typed text: the microphone rule always
    // gives 0 to 15, the other two only when they accept the text.
    const int mic = params::micPosition(typed);
    check(mic >= 0 && mic <= 15);
    if (const auto p = params::lsVolPosition(typed))
        check(*p >= 0 && *p <= 7);
    if (const auto p = params::niveauPosition(typed))
        check(*p >= 1 && *p <= 7);
    const auto decoded = params::decodeAudio(line);
    if (!decoded)
        return;
    const params::AudioRegister& r = *decoded;
    check(r.micGain >= 0 && r.micGain <= 15 && r.lsVol >= 0 && r.lsVol <= 7 && r.beep >= 0 && r.beep <= 3 &&
          r.level >= 0 && r.level <= 7 && r.sigVol >= 0 && r.sigVol <= 1);
    // What the edits show reads back, by their rules, to the same positions.
    const params::AudioTexts t = params::audioTexts(r);
    check(params::micPosition(t.mic) == r.micGain);
    check(params::lsVolPosition(t.lsVol) == r.lsVol);
    check(params::beepPosition(t.beep) == r.beep);
    check(params::sigVolPosition(t.sigVol) == r.sigVol);
    // A level of 0 must show as an empty niveau text, since the niveau rule only gives 1 to 7; any
    // other level must read back to itself.
    check(r.level == 0 ? t.niveau.empty() : params::niveauPosition(t.niveau) == r.level);
    checkCommand(params::audioWriteCommand(r, true));
    checkCommand(params::audioWriteCommand(r, false));
}

void ring(const conn::AnswerLine& line) {
    const params::RingValues v = params::decodeRing(line);
    (void)params::isRingRefusal(line);
    // A ring type of -1 stands for none decoded, and then ringWriteCommand must return no command;
    // any other type is below kRingTypeCount and gets one.
    check(v.ringType >= -1 && v.ringType < params::kRingTypeCount);
    const auto command = params::ringWriteCommand(v.groupRing, v.ringType);
    check(command.has_value() == (v.ringType >= 0));
    if (command)
        checkCommand(*command);
}

// ------------------------------------------------------------ DTMF

void protocol(const conn::AnswerLine& line) {
    const params::ProtocolAnswer a = params::decodeProtocol(line);
    // The two decoded fields are at most one character each; their position rules must map any
    // such text, empty included, into 1 to 5 and 1 to 6, so a command is built for every line.
    check(a.baseStations.size() <= 1 && a.parkLength.size() <= 1);
    const int stations = params::baseStationsPosition(a.baseStations);
    const int length = params::parkLengthPosition(a.parkLength);
    check(stations >= 1 && stations <= 5 && length >= 1 && length <= 6);
    checkCommand(params::protocolWriteCommand(a.active, stations, length));
}

void dtmf(const conn::AnswerLine& line) {
    const auto decoded = params::decodeDtmf(line);
    if (!decoded)
        return;
    const params::DtmfAnswer& a = *decoded;
    // Two hexadecimal positions times 10; the volume 1 to 7.
    check(a.pulseMs >= 0 && a.pulseMs <= 2550 && a.pulseMs % 10 == 0);
    check(a.pauseMs >= 0 && a.pauseMs <= 2550 && a.pauseMs % 10 == 0);
    check(a.volume >= 1 && a.volume <= 7);
    // Shown as text and read back by the edit rule, any decoded timing must give a position of 60
    // to 300, the range the command is built with.
    const int pulse = params::timingPosition(params::timingText(a.pulseMs));
    const int pause = params::timingPosition(params::timingText(a.pauseMs));
    check(pulse >= 60 && pulse <= 300 && pause >= 60 && pause <= 300);
    check(params::volumePosition(params::volumeText(a.volume)) == a.volume);
    checkCommand(params::dtmfWriteCommand(pulse, pause, a.volume));
}

// ------------------------------------------------------------ service

void firmware(const conn::AnswerLine& line) {
    const auto text = params::service::firmwareText(line);
    // A firmware text comes only from a success answer and is longer than five characters; any
    // text taken as F4 firmware must also count as supported.
    check(!text || (line.isSuccess() && text->size() > 5));
    if (text && params::service::isF4Firmware(*text))
        check(params::service::isSupportedFirmware(*text));
}

void battery(const conn::AnswerLine& line) {
    const auto r = params::service::decodeBattery(line);
    if (!r)
        return;
    // The shown battery text has at most seven characters, and the band must be the one
    // batteryBand gives for the decoded level.
    check(line.isSuccess() && r->shown.size() <= 7);
    // Four hexadecimal positions, digits only.
    check(r->level <= 0xFFFF && line.field(25, 4).find_first_of("+-") == std::string::npos);
    check(r->band == params::service::batteryBand(r->level));
}

void temperature(const conn::AnswerLine& line) {
    const auto text = params::service::temperatureText(line);
    if (!text)
        return;
    // The not-available text may only come from an answer that is not a success.
    if (*text == params::service::kTemperatureNotAvailable) {
        check(!line.isSuccess());
        return;
    }
    const auto degrees = params::decimalFromText(*text);
    // Any other temperature text is at least three characters and parses to -41 to 86 degrees.
    check(text->size() >= 3 && degrees && *degrees >= -41 && *degrees <= 86);
}

void phrase(const conn::AnswerLine& line) {
    const auto number = params::service::phraseNumber(line);
    check(!number || line.isSuccess());
    const std::string& typed = line.text();
    const auto edit = params::service::checkPhraseEdit(typed);
    const auto typedCommand = params::service::phraseWriteCommand(typed);
    // Typed text gets a write command exactly when checkPhraseEdit answers Keep.
    check(typedCommand.has_value() == (edit == params::service::PhraseEdit::Keep));
    if (typedCommand)
        checkCommand(*typedCommand);
    if (!number)
        return;
    // 0 (none) or index + 1, from two hexadecimal positions; the number the
    // edit shows writes back.
    check(*number >= 0 && *number <= 255 && line.field(6, 2).find_first_of("+-") == std::string::npos);
    (void)params::service::phraseLanguage(*number);
    const std::string shown = std::to_string(*number);
    // The decimal text of the number, such as "5" for 5, must pass the edit rule and build a
    // command.
    check(params::service::checkPhraseEdit(shown) == params::service::PhraseEdit::Keep);
    const auto command = params::service::phraseWriteCommand(shown);
    check(command.has_value());
    checkCommand(*command);
}

using Decoder = void (*)(const conn::AnswerLine&);
// The order fixes which input picks which decoder: after the four own decoders of
// fuzz_answers.cpp, a first byte of 'E' gives which 4 and so ac, and 'X' gives 23 and so phrase.
constexpr Decoder kDecoders[] = {ac,      park,  sari,  numbers, pin,      busyTimer, offHook,
                                 dialPause, options, range, shock, preAlarm, audio, ring,
                                 protocol, dtmf, firmware, battery, temperature, phrase};
// Adding or removing a decoder without changing kParamDecoders stops the build here.
static_assert(std::size(kDecoders) == kParamDecoders);

} // namespace

void paramDecoder(unsigned which, const conn::AnswerLine& line) {
    // The modulo keeps any `which` inside the table; the caller already passes 0 to 19.
    kDecoders[which % kParamDecoders](line);
}

} // namespace fuzz
