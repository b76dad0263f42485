// The audio group's core on a unit's session without a window: register 33
// (volumes, gains, speaker level) and register 39 (ring type, group ring)
// from the unit's answers into the model and back as command lines; the
// writes refused by the caption of a field without a valid value; a unit
// without ring settings.
#include "GroupSession.h"

#include "params/AudioGroup.h"

using groupsession::Field;
using groupsession::str;

namespace {

class AudioSessionTest : public GroupSessionTest {
protected:
    CAudioGroup& group() { return session->audio(); }
    void readAudio(const std::string& reply) {
        group().audioRead();
        exchange("c 67 33", reply);
    }
};

constexpr const char* kAudioWrite = CAudioGroup::kAudioWriteButton;
constexpr const char* kRingWrite = CAudioGroup::kRingWriteButton;

} // namespace

// ------------------------------------------------------------------ register 33

TEST_F(AudioSessionTest, AudioReadShowsTheRegisterAsTheTechnicianCounts) {
    bringToReady();
    std::vector<bool> levels;
    QObject::connect(&group(), &CAudioGroup::levelSettingRead, [&](bool present) { levels.push_back(present); });
    struct Case {
        const char* reply;
        std::vector<Field> after;
        bool level;
    } cases[] = {
        {"r 0 1a03 0251",
         {{"mic_autogain", true}, {"mic_gain", str("20")}, {"lsvol", str("4")}, {"beep_volume", str("2")},
          {"spkr_gain", str("5")}, {"sigvol", str("2")}},
         true},
        {"r 0 1f07 0371",
         {{"mic_autogain", true}, {"mic_gain", str("30")}, {"lsvol", str("8")}, {"beep_volume", str("3")},
          {"spkr_gain", str("7")}, {"sigvol", str("2")}},
         true},
        // A level of 0: the unit has no level setting, its text is empty.
        {"r 0 0000 0000",
         {{"mic_autogain", false}, {"mic_gain", str(" 0")}, {"lsvol", str("1")}, {"beep_volume", str("0")},
          {"spkr_gain", str("")}, {"sigvol", str("1")}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        levels.clear();
        unitModel().setMarked(kAudioWrite, true);
        readAudio(c.reply);
        expectRead(c.after);
        EXPECT_EQ(levels, std::vector<bool>{c.level});
        EXPECT_FALSE(unitModel().marked(kAudioWrite));
        expectQuiet();
    }
}

// The speaker level is written only when the unit showed one in its last
// answer; without one its nibble is 0.
TEST_F(AudioSessionTest, AudioWriteSendsTheRegisterWithTheLevelOnlyWhereTheUnitHasOne) {
    bringToReady();
    struct Case {
        const char* lastRead;
        std::vector<Field> values;
        const char* command;
    } cases[] = {
        {"r 0 1a03 0251", {}, "c 66 33 1a03 0251"},
        {"r 0 1a03 0251",
         {{"mic_autogain", false}, {"mic_gain", str("8")}, {"lsvol", str("1")}, {"beep_volume", str("3")},
          {"spkr_gain", str("7")}, {"sigvol", str("1")}},
         "c 66 33 0400 0370"},
        {"r 0 1a03 0201", {}, "c 66 33 1a03 0201"},
        // The level field's value is not written without a level setting.
        {"r 0 1a03 0201", {{"spkr_gain", str("6")}}, "c 66 33 1a03 0201"},
        // Read as the unit shows it, written back unchanged.
        {"r 0 0000 0000", {}, "c 66 33 0000 0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lastRead) + " then " + c.command);
        readAudio(c.lastRead);
        give(c.values);
        unitModel().setMarked(kAudioWrite, true);
        group().audioWrite();
        exchange(c.command, std::string("r 0 ") + (c.command + 8));
        EXPECT_FALSE(unitModel().marked(kAudioWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

TEST_F(AudioSessionTest, AudioWriteRefusesAFieldWithoutAValidValue) {
    bringToReady();
    readAudio("r 0 1a03 0251"); // every field valid, a level setting
    struct Case {
        Field value;
        QString caption;
    } cases[] = {
        {{"sigvol", str("")}, "Signal volume"},
        {{"lsvol", str("")}, "Loudspeaker volume"},
        {{"beep_volume", str("")}, "Beep volume"},
        {{"mic_gain", str("ab")}, "Microphone gain"},
        {{"mic_gain", str("")}, "Microphone gain"},
        {{"spkr_gain", str("")}, "Speaker level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const std::size_t r = groupsession::row(c.value.element);
        const model::Value kept = unitModel().value(r);
        give({c.value});
        unitModel().setMarked(kAudioWrite, true);
        clearStatus();
        group().audioWrite();
        expectRefused({c.caption + QStringLiteral(": no valid value")});
        EXPECT_TRUE(unitModel().marked(kAudioWrite));
        give({{c.value.element, kept}});
    }
}

TEST_F(AudioSessionTest, AudioAnswersThatAreNoRegisterChangeNothing) {
    bringToReady();
    readAudio("r 0 1a03 0251");
    for (const char* reply : {"r 2", "r 1", "r 0 1a0x 0251", "r 0 1a03 02g1"}) {
        SCOPED_TRACE(reply);
        unitModel().setMarked(kAudioWrite, true);
        readAudio(reply);
        expectValues({{"mic_gain", str("20")}, {"lsvol", str("4")}, {"spkr_gain", str("5")}, {"sigvol", str("2")}});
        EXPECT_TRUE(unitModel().marked(kAudioWrite));
        EXPECT_TRUE(nothingSent());
        expectQuiet();
    }
}

// ------------------------------------------------------------------ register 39

TEST_F(AudioSessionTest, RingReadAndWrite) {
    bringToReady();
    struct Case {
        const char* reply;
        bool groupRing;
        int ringType;
    } reads[] = {
        {"r 0 0001 0002", true, 2},
        {"r 0 0000 0003", false, 3},
        // A type beyond the list selects none.
        {"r 0 0001 0007", true, -1},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.reply);
        unitModel().setMarked(kRingWrite, true);
        group().ringRead();
        exchange("c 67 39", c.reply);
        expectRead({{"group_ring", c.groupRing}, {"ring_type", c.ringType}});
        EXPECT_FALSE(unitModel().marked(kRingWrite));
        expectQuiet();
    }

    struct Write {
        bool groupRing;
        int ringType;
        const char* command;
    } writes[] = {
        {true, 2, "c 66 39 0001 0002"},
        {false, 0, "c 66 39 0000 0000"},
        {true, 3, "c 66 39 0001 0003"},
    };
    for (const auto& c : writes) {
        SCOPED_TRACE(c.command);
        give({{"group_ring", c.groupRing}, {"ring_type", c.ringType}});
        unitModel().setMarked(kRingWrite, true);
        group().ringWrite();
        exchange(c.command, std::string("r 0 ") + (c.command + 8));
        expectValues({{"group_ring", c.groupRing}, {"ring_type", c.ringType}});
        EXPECT_FALSE(unitModel().marked(kRingWrite));
        expectQuiet();
    }

    // No ring type selected: nothing is written, and the field is named.
    give({{"ring_type", -1}});
    clearStatus();
    group().ringWrite();
    expectRefused({QStringLiteral("Ring type: no ring type selected")});
}

TEST_F(AudioSessionTest, AUnitWithoutRingSettingsRefusesAndLaterOnesAreReadAgain) {
    bringToReady();
    std::vector<bool> present;
    QObject::connect(&group(), &CAudioGroup::ringSettingsRead, [&](bool p) { present.push_back(p); });
    give({{"group_ring", true}, {"ring_type", 1}});
    unitModel().setMarked(kRingWrite, true);
    group().ringRead();
    exchange("c 67 39", "r 1");
    expectValues({{"group_ring", true}, {"ring_type", 1}});
    EXPECT_TRUE(nothingSent());
    expectQuiet();

    // Any other failure is no refusal of the settings.
    group().ringRead();
    exchange("c 67 39", "r 2");
    expectValues({{"group_ring", true}, {"ring_type", 1}});
    EXPECT_EQ(present, std::vector<bool>{false});

    group().ringRead();
    exchange("c 67 39", "r 0 0000 0000");
    expectRead({{"group_ring", false}, {"ring_type", 0}});
    EXPECT_EQ(present, (std::vector<bool>{false, true}));
    expectQuiet();
}
