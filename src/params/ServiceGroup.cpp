/*
 * The service group connects the service answers to the connection and the unit model. The
 * constructor registers a decoder for each service function id, readers for firmware, battery,
 * temperature and phrase, and the phrase writer. The read methods only submit commands, and each
 * decoder returns an AnswerEnd that tells the connection how the answer ended. The test loop is a
 * chain of three commands: each decoder submits the next one only while the connection's
 * group-reading flag stays set. m_phraseRefused remembers a refused phrase read until a later read
 * succeeds.
 */
#include "params/ServiceGroup.h"

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "model/UnitModel.h"
#include "params/GroupToolkit.h"
#include "params/UnitContext.h"

#include <string>

using namespace conn;
using namespace params::service;

namespace {

const std::size_t kFirmwareRow = *model::rowOf("firmware");
const std::size_t kPhraseRow = *model::rowOf("phrase");

TextKey levelText(BatteryBand band) {
    switch (band) {
    case BatteryBand::Good:
        return TextKey::labelStatus22;
    case BatteryBand::Fair:
        return TextKey::labelStatus23;
    case BatteryBand::Low:
        break;
    }
    return TextKey::labelStatus24;
}

// The key numbers do not follow the enum's order: Spanish uses labelSprache4 and French
// labelSprache5. None falls to labelStatus9.
TextKey languageText(PhraseLanguage language) {
    switch (language) {
    case PhraseLanguage::German:
        return TextKey::labelSprache1;
    case PhraseLanguage::English:
        return TextKey::labelSprache2;
    case PhraseLanguage::French:
        return TextKey::labelSprache5;
    case PhraseLanguage::Italian:
        return TextKey::labelSprache6;
    case PhraseLanguage::Spanish:
        return TextKey::labelSprache4;
    case PhraseLanguage::None:
        break;
    }
    return TextKey::labelStatus9;
}

} // namespace

CServiceGroup::CServiceGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection) {
    setObjectName(QStringLiteral("CServiceGroup"));

    connection.registerDecoder(FnFirmware, [this](const AnswerLine& l) { return firmwareAnswer(l); });
    connection.registerDecoder(FnBattery, [this](const AnswerLine& l) { return batteryAnswer(l); });
    connection.registerDecoder(FnTemperature, [this](const AnswerLine& l) { return temperatureAnswer(l); });
    connection.registerDecoder(FnPhrase, [this](const AnswerLine& l) { return phraseAnswer(l); });
    connection.registerDecoder(FnTestLoopStart,
                               [this](const AnswerLine& l) { return testLoopStartAnswer(l); });
    connection.registerDecoder(FnTestLoopStop, [this](const AnswerLine& l) { return testLoopStopAnswer(l); });
    connection.registerDecoder(FnTestLoopEnd, [this](const AnswerLine& l) { return testLoopEndAnswer(l); });

    connection.registerReader(FnFirmware, [this] { firmwareRead(); });
    connection.registerReader(FnBattery, [this] { batteryRead(); });
    connection.registerReader(FnTemperature, [this] { temperatureRead(); });
    connection.registerReader(FnPhrase, [this] { phraseRead(); });
    connection.registerWriter(FnPhrase, "ButtonPhrase_W", "ButtonPhrase_W", [this] { phraseWrite(); });
}

// ------------------------------------------------------------------ commands

void CServiceGroup::firmwareRead() {
    // The readers ignore whether submitCommand took the command; any answer comes back through the
    // decoder registered for the same id.
    m_connection.submitCommand(cmd::FirmwareRead, FnFirmware);
}

void CServiceGroup::batteryRead() {
    m_connection.submitCommand(cmd::BatteryRead, FnBattery);
}

void CServiceGroup::temperatureRead() {
    m_connection.submitCommand(cmd::TemperatureRead, FnTemperature);
}

void CServiceGroup::phraseRead() {
    m_connection.submitCommand(cmd::PhraseRead, FnPhrase);
}

bool CServiceGroup::phraseWrite() {
    const std::string typed = m_context.unitModel().text(kPhraseRow);
    // No phrase holds no phrase of this unit (the view was just set up, or
    // the phrase was never read): writing "none" would wipe the unit's.
    if (typed.empty()) {
        emit phraseNothingToWrite();
        return false;
    }
    const auto command = phraseWriteCommand(typed);
    // A text that is no number from 0 to 255 is refused with a message naming the row's caption
    // and the typed text, and nothing is sent.
    if (!command) {
        const QString message =
            m_context
                .programText("txtPhraseNotANumber", "%1: \"%2\" is not a speech phrase number from 0 to 255; "
                                                    "nothing was written.")
                .arg(m_context.rowCaption(kPhraseRow),
                     QString::fromLocal8Bit(typed.data(), static_cast<qsizetype>(typed.size())));
        emit phraseRefused();
        m_context.reportRefusal(message);
        return false;
    }
    return m_connection.submitCommand(*command, FnPhrase);
}

void CServiceGroup::restart() {
    m_connection.submitCommand(cmd::Restart, FnNone);
}

void CServiceGroup::testLoop() {
    // The loop starts as a group read, because the start and stop decoders go on to the next
    // command only while groupReading() holds.
    m_connection.submitGroupRead(cmd::TestLoopStart, FnTestLoopStart);
}

// ------------------------------------------------------------------ answers

AnswerEnd CServiceGroup::firmwareAnswer(const AnswerLine& line) {
    const auto firmware = firmwareText(line);
    if (!firmware)
        return AnswerEnd::Stop;
    model::CUnitModel& unit = m_context.unitModel();
    unit.set(kFirmwareRow, *firmware, model::Origin::Unit);
    const bool lumo = m_context.isLumoView();
    m_context.groupValuesShown(lumo ? "ButtonFirmwareLumo_R" : "ButtonFirmware_R", nullptr);
    // An unsupported family shows red labelStatus2 and ends with EndTick, so firmwareAccepted is
    // emitted only for a supported family.
    if (!isSupportedFirmware(unit.text(kFirmwareRow))) {
        m_context.setStatus(m_context.text(TextKey::labelStatus2), StatusColour::Red);
        return AnswerEnd::EndTick;
    }
    emit firmwareAccepted();
    return AnswerEnd::Done;
}

AnswerEnd CServiceGroup::batteryAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto reading = decodeBattery(line);
    // A failed answer stops, but a success answer without a readable level counts as done.
    if (!reading)
        return AnswerEnd::Done; // no level in the line: the display keeps the last one
    emit batteryShown(reading->band, m_context.text(levelText(reading->band)),
                      groupkit::fromDeviceText(reading->shown));
    m_context.groupValuesShown(m_context.isLumoView() ? "ButtonBatteryLumo_R" : "ButtonBattery_R", nullptr);
    return AnswerEnd::Done;
}

AnswerEnd CServiceGroup::temperatureAnswer(const AnswerLine& line) {
    if (const auto text = temperatureText(line))
        emit temperatureShown(groupkit::fromDeviceText(*text));
    // A readable "08:" answer and a failed one both change the edit, yet only the failed one
    // returns Stop.
    return line.isSuccess() ? AnswerEnd::Done : AnswerEnd::Stop;
}

AnswerEnd CServiceGroup::phraseAnswer(const AnswerLine& line) {
    if (const auto number = phraseNumber(line)) {
        // The first successful read after a refusal lets the view bring the phrase controls back;
        // clearing the flag keeps later reads from signalling again.
        if (m_phraseRefused) {
            emit phrasesAvailable();
            m_phraseRefused = false;
        }
        // The Lumo view shows only the language name for the number (2 gives labelSprache2) and
        // leaves the phrase row alone. Other views put the number into the row and mark both
        // phrase buttons.
        if (m_context.isLumoView()) {
            emit phraseLanguageShown(m_context.text(languageText(phraseLanguage(*number))));
        } else {
            // The view's rule of the phrase runs on it.
            m_context.unitModel().set(kPhraseRow, std::to_string(*number), model::Origin::Unit);
            m_context.groupValuesShown("ButtonPhrase_R", "ButtonPhrase_W");
        }
        return AnswerEnd::Done;
    }
    if (!line.isRefusal())
        return AnswerEnd::Stop;
    // The unit has no speech phrases.
    emit phrasesMissing(m_context.programText("txtNotAvailable", "Not available!"));
    m_phraseRefused = true;
    return AnswerEnd::Refused;
}

AnswerEnd CServiceGroup::testLoopStartAnswer(const AnswerLine& line) {
    // A failed answer, a cleared flag or a stop command that could not be sent each end the chain
    // by clearing the flag.
    if (line.isSuccess() && m_connection.groupReading()) {
        if (m_connection.submitCommand(cmd::TestLoopStop, FnTestLoopStop))
            return AnswerEnd::Pending;
    }
    m_connection.setGroupReading(false);
    return line.isSuccess() ? AnswerEnd::Done : AnswerEnd::Stop;
}

AnswerEnd CServiceGroup::testLoopStopAnswer(const AnswerLine& line) {
    if (line.isSuccess() && m_connection.groupReading()) {
        if (m_connection.submitCommand(cmd::TestLoopEnd, FnTestLoopEnd))
            return AnswerEnd::Pending;
    }
    m_connection.setGroupReading(false);
    return line.isSuccess() ? AnswerEnd::Done : AnswerEnd::Stop;
}

AnswerEnd CServiceGroup::testLoopEndAnswer(const AnswerLine& line) {
    // The flag is cleared whatever the answer, so the chain stops at its third step;
    // testLoopRunning is emitted only for a success answer.
    m_connection.setGroupReading(false);
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    emit testLoopRunning();
    return AnswerEnd::Done;
}
