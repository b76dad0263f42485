/*
 * Connects the audio and ring registers to the connection: reads send the read commands, answers
 * are decoded into the unit model, and writes take the model's values, check them and send the
 * write commands. The constructor registers a decoder, a reader and a writer for each function id,
 * so the connection calls these methods without the window. The offer the view sets decides
 * whether the level is written and how many ring types count. Without an offer, the last audio
 * answer and the codec's count decide.
 */
#include "params/AudioGroup.h"

#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "model/UnitModel.h"
#include "params/Audio.h"
#include "params/GroupToolkit.h"
#include "params/NumberText.h"
#include "params/UnitContext.h"

using namespace conn;
using namespace params;

namespace {
// The rows are looked up once, at static initialisation; each name has to be in the element table.
const std::size_t kMicAutoGainRow = *model::rowOf("mic_autogain");
const std::size_t kMicGainRow = *model::rowOf("mic_gain");
const std::size_t kLsVolRow = *model::rowOf("lsvol");
const std::size_t kBeepRow = *model::rowOf("beep_volume");
const std::size_t kLevelRow = *model::rowOf("spkr_gain");
const std::size_t kSigVolRow = *model::rowOf("sigvol");
const std::size_t kRingTypeRow = *model::rowOf("ring_type");
const std::size_t kGroupRingRow = *model::rowOf("group_ring");

constexpr groupkit::ValueRange kMicRange{kMicGainMin, kMicGainMax};
constexpr groupkit::ValueRange kLsVolRange{kLsVolMin, kLsVolMax};
constexpr groupkit::ValueRange kBeepRange{kBeepMin, kBeepMax};
constexpr groupkit::ValueRange kLevelRange{kLevelMin, kLevelMax};
constexpr groupkit::ValueRange kSigVolRange{kSigVolMin, kSigVolMax};
} // namespace

CAudioGroup::CAudioGroup(IUnitContext& context, CConnection& connection, QObject* parent)
    : QObject(parent), m_context(context), m_connection(connection) {
    setObjectName(QStringLiteral("CAudioGroup"));
    connection.registerDecoder(FnVolumes, [this](const AnswerLine& l) { return audioAnswer(l); });
    connection.registerDecoder(FnRingType, [this](const AnswerLine& l) { return ringAnswer(l); });
    connection.registerReader(FnVolumes, [this] { audioRead(); });
    connection.registerReader(FnRingType, [this] { ringRead(); });
    connection.registerWriter(FnVolumes, kAudioWriteButton, kAudioWriteButton, [this] { audioWrite(); });
    connection.registerWriter(FnRingType, kRingWriteButton, kRingWriteButton, [this] { ringWrite(); });
}

bool CAudioGroup::levelOffered() const {
    // A view's offer wins. Otherwise m_levelRead is false until an audio answer has shown a level.
    return m_offer.levelOffered ? m_offer.levelOffered() : m_levelRead;
}

int CAudioGroup::ringTypeCount() const {
    return m_offer.ringTypeCount ? m_offer.ringTypeCount() : kRingTypeCount;
}

// ------------------------------------------------------------------ read and write

void CAudioGroup::audioRead() {
    m_connection.submitCommand(cmd::VolumesRead, FnVolumes);
}

void CAudioGroup::audioWrite() {
    const model::CUnitModel& unit = m_context.unitModel();
    const bool levelEnabled = levelOffered();
    const std::string lsVol = unit.text(kLsVolRow);
    const std::string sigVol = unit.text(kSigVolRow);
    const std::string beep = unit.text(kBeepRow);
    const std::string mic = unit.text(kMicGainRow);
    const std::string level = unit.text(kLevelRow);

    // Each value must be one of its field. The window's scroll bars stand
    // at the position of such a value; behind an emptied or invalid value
    // they hold one the technician does not see.
    struct Check {
        std::size_t row;
        bool ok;
    };
    const Check checks[] = {
        {kLsVolRow, lsVolPosition(lsVol).has_value()},
        {kSigVolRow, sigVolPosition(sigVol).has_value()},
        {kBeepRow, beepPosition(beep).has_value()},
        {kMicGainRow, isDecimalNumber(mic)},
        {kLevelRow, !levelEnabled || niveauPosition(level).has_value()},
    };
    for (const Check& c : checks) {
        if (!c.ok) {
            m_context.reportRefusal(
                m_context
                    .programText("txtAudioValueRefused",
                                 "%1: no valid value - the audio settings were not written")
                    .arg(m_context.rowCaption(c.row)));
            return;
        }
    }

    AudioRegister reg;
    reg.micAutoGain = unit.on(kMicAutoGainRow);
    reg.micGain = kMicRange.clamp(micPosition(mic));
    // The dereferences rely on the checks above having passed. The clamps keep each nibble in its
    // register range.
    reg.lsVol = kLsVolRange.clamp(*lsVolPosition(lsVol));
    reg.beep = kBeepRange.clamp(*beepPosition(beep));
    // Without a level setting the level is not written (its nibble is 0).
    if (levelEnabled)
        reg.level = kLevelRange.clamp(*niveauPosition(level));
    reg.sigVol = kSigVolRange.clamp(*sigVolPosition(sigVol));
    m_connection.submitCommand(audioWriteCommand(reg, levelEnabled), FnVolumes);
}

void CAudioGroup::ringRead() {
    m_connection.submitCommand(cmd::RingTypeRead, FnRingType);
}

void CAudioGroup::ringWrite() {
    const model::CUnitModel& unit = m_context.unitModel();
    // A ring type that is no list index (monostate: not read or not chosen) becomes -1, which
    // ringWriteCommand refuses, so the refusal below is reported.
    const int* index = std::get_if<int>(&unit.value(kRingTypeRow));
    const auto command = ringWriteCommand(unit.on(kGroupRingRow), index != nullptr ? *index : -1, ringTypeCount());
    if (!command) {
        m_context.reportRefusal(
            m_context
                .programText("txtRingTypeMissing", "%1: no ring type selected - the ring settings were not written")
                .arg(m_context.rowCaption(kRingTypeRow)));
        return;
    }
    m_connection.submitCommand(*command, FnRingType);
}

// ------------------------------------------------------------------ decoders

AnswerEnd CAudioGroup::audioAnswer(const AnswerLine& line) {
    // A failed or malformed answer stops the read and changes no value.
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = decodeAudio(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const AudioRegister& reg = *decoded;
    const AudioTexts t = audioTexts(reg);
    model::CUnitModel& unit = m_context.unitModel();
    // Values from the unit go in as Origin::Unit: no edit rule runs and no group is marked.
    unit.set(kMicAutoGainRow, reg.micAutoGain, model::Origin::Unit);
    unit.set(kMicGainRow, t.mic, model::Origin::Unit);
    unit.set(kLsVolRow, t.lsVol, model::Origin::Unit);
    unit.set(kBeepRow, t.beep, model::Origin::Unit);
    // A level of 0: the unit has no level setting (its text is empty).
    m_levelRead = reg.level != 0;
    emit levelSettingRead(m_levelRead);
    unit.set(kLevelRow, t.niveau, model::Origin::Unit);
    unit.set(kSigVolRow, t.sigVol, model::Origin::Unit);
    // Called only after all six values are in the model, with the group's read and write buttons.
    m_context.groupValuesShown(kAudioReadButton, kAudioWriteButton);
    return AnswerEnd::Done;
}

AnswerEnd CAudioGroup::ringAnswer(const AnswerLine& line) {
    if (line.isSuccess()) {
        // A unit that answers has ring settings: the view gives back what an
        // earlier unit's refusal took away.
        emit ringSettingsRead(true);
        // The answer's ring type index is checked against the count offered now; an index beyond
        // it becomes -1.
        const RingValues v = decodeRing(line, ringTypeCount());
        model::CUnitModel& unit = m_context.unitModel();
        unit.set(kGroupRingRow, v.groupRing, model::Origin::Unit);
        unit.set(kRingTypeRow, v.ringType, model::Origin::Unit);
        m_context.groupValuesShown(kRingReadButton, kRingWriteButton);
        return AnswerEnd::Done;
    }
    if (isRingRefusal(line)) {
        // The unit lacks ring settings: the view disables the group, so
        // read-all and write-all pass it by.
        emit ringSettingsRead(false);
        // Refused, unlike Stop, tells the connection that the unit has no such register.
        return AnswerEnd::Refused;
    }
    return AnswerEnd::Stop;
}
