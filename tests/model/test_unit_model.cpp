// The unit model without a window: how given values are brought into form,
// which options exclude which, what marks a group, what a file loads and
// what write-all would change.
#include "model/UnitModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace model;

namespace {

std::size_t row(std::string_view element) {
    const auto r = rowOf(element);
    if (!r)
        ADD_FAILURE() << "no element " << element;
    return r.value_or(0);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

config::DocumentValues docOf(std::initializer_list<std::pair<const char*, const char*>> values) {
    config::DocumentValues d;
    d.status = config::ReadStatus::Ok;
    for (const auto& [e, v] : values)
        d.values[row(e)] = std::string(v);
    return d;
}

} // namespace

// ------------------------------------------------------------------ values in form

TEST(UnitModelRules, GivenTextsAreBroughtIntoTheirFieldsForm) {
    struct Case {
        const char* element;
        const char* given;
        const char* kept;
    };
    const Case cases[] = {
        // Numbers on a scale: held at its ends, on its steps, in its text.
        {"dtmf_pulse", "75", " 70"},       {"dtmf_pulse", "5", " 60"},       {"dtmf_pulse", "80", "80"},       {"dtmf_pulse", "999", "300"},
        {"dtmf_volume", "9", "7"},         {"dtmf_volume", "0", "1"},        {"BS_quantity", "9", "5"},
        {"BS_quantity", "0", "1"},         {"BS_width", "7", "6"},           {"mic_gain", "5", "4"},
        {"mic_gain", "30", "30"},          {"pre_alarm", "300", "254"},      {"busytimer", "10", "25"},
        {"busytimer", "2000", "1280"},     {"shockssecBronda", "3", "20"},   {"horizontalsec", "90", "85"},
        // An empty field and one that is no number stay as they are (the write refuses them).
        {"dtmf_pulse", "", ""},            {"dtmf_pulse", "7x", "7x"},       {"busytimer", "-5", "-5"},
        // One character for a position: anything else empties the field.
        {"lsvol", "3", "3"},               {"lsvol", "9", ""},               {"sigvol", "2", "2"},
        {"sigvol", "0", ""},               {"spkr_gain", "0", ""},           {"beep_volume", "3", "3"},
        {"beep_volume", "4", ""},
        // "Above the top becomes the top".
        {"phrase", "300", "255"},          {"phrase", "12", "12"},           {"rangerssi", "70", "63"},
        {"rangeal", "256", "255"},         {"onhook", "999", "255"},         {"onhook", "abc", "abc"},
        // Kept as typed; the group's write decides.
        {"pin", "12", "12"},               {"alarmnr", "0049*#", "0049*#"},  {"pcnummer", " x y ", " x y "},
    };
    for (const Case& c : cases) {
        CUnitModel m;
        m.setText(row(c.element), c.given, Origin::Technician);
        EXPECT_EQ(m.text(row(c.element)), c.kept) << c.element << " given \"" << c.given << "\"";
    }
}

TEST(UnitModelRules, TheUnitsValuesAreTakenAsDecoded) {
    CUnitModel m;
    m.setText(row("dtmf_pulse"), "75", Origin::Unit);
    m.setText(row("lsvol"), "9", Origin::Unit);
    EXPECT_EQ(m.text(row("dtmf_pulse")), "75");
    EXPECT_EQ(m.text(row("lsvol")), "9");
    // An answer is what the unit holds only once its group's read is complete.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(m.readValue(row("dtmf_pulse"))));
    m.takeAsRead(row("dtmf_pulse"));
    EXPECT_EQ(documentText(m.readValue(row("dtmf_pulse"))), "75");
}

TEST(UnitModelRules, ListIndexesOutsideTheListSelectNothing) {
    CUnitModel m;
    for (const auto& [given, kept] : {std::pair{"2", 2}, {"4", -1}, {"-3", -1}, {"x", -1}, {" 3", 3}}) {
        m.setText(row("ring_type"), given, Origin::File);
        EXPECT_EQ(std::get<int>(m.value(row("ring_type"))), kept) << given;
    }
}

// ------------------------------------------------------------------ exclusions

TEST(UnitModelRules, OptionsThatExcludeEachOtherAreSwitchedOffByTheNewOne) {
    struct Case {
        const char* name;
        FlagRef on;
        std::vector<FlagRef> before; // on before
        std::vector<FlagRef> after;  // on after
    };
    const FlagRef s1 = flagOf("cb_shocks1"), s2 = flagOf("cb_shocks2"), hz = flagOf("cb_horizontal"),
                  acc = flagOf("cb_accelerometer"), conf = flagOf("cb_confirmation");
    const FlagRef hosp = optionFlag(OptHospital), pers = optionFlag(OptPersonalAlarm),
                  quick = optionFlag(OptQuickAlarm), bat = optionFlag(OptBatLow);
    const FlagRef r0 = flagOf("rb_offhook_0"), r2 = flagOf("rb_offhook_2");
    const Case cases[] = {
        {"first shock sensor works alone", s1, {s2, hz, acc, hosp, bat}, {s1, bat}},
        {"second shock sensor", s2, {s1, hz, hosp}, {s2, hz}},
        {"horizontal sensor", hz, {s1, s2, hosp}, {hz, s2}},
        {"accelerometer", acc, {s1, hosp, hz}, {acc, hz}},
        {"hospital mode", hosp, {s1, s2, hz, acc, pers, quick}, {hosp, quick}},
        {"personal alarm", pers, {quick, conf, bat}, {pers, bat}},
        {"quick alarm", quick, {pers}, {quick}},
        {"confirmation", conf, {pers}, {conf}},
        {"off-hook mode", r2, {r0}, {r2}},
    };
    const std::vector<FlagRef> all = {s1, s2, hz, acc, conf, hosp, pers, quick, bat, r0, r2};
    for (const Case& c : cases) {
        CUnitModel m;
        m.setText(row("alarmnr"), "112", Origin::Unit); // a number to confirm
        for (const FlagRef& f : c.before)
            m.setFlag(f, true, Origin::Unit); // a unit may show any combination
        for (const FlagRef& f : c.before)
            ASSERT_TRUE(m.flag(f)) << c.name;
        m.setFlag(c.on, true, Origin::Technician);
        for (const FlagRef& f : all) {
            const bool expected = std::find(c.after.begin(), c.after.end(), f) != c.after.end();
            EXPECT_EQ(m.flag(f), expected) << c.name << ": flag row " << f.row << " bit " << f.bit;
        }
    }
}

TEST(UnitModelRules, AWordOfOptionsIsTakenLowestBitFirstSoTheQuickAlarmWins) {
    CUnitModel m;
    m.setText(row("optionsBronda"), "0x0600", Origin::File); // personal and quick alarm
    EXPECT_TRUE(m.option(OptQuickAlarm));
    EXPECT_FALSE(m.option(OptPersonalAlarm));
    EXPECT_EQ(m.text(row("optionsBronda")), "0410");
    // A text that names no word leaves the options as they are.
    m.setText(row("optionsBronda"), "zz", Origin::File);
    EXPECT_EQ(m.text(row("optionsBronda")), "0410");
    // Every bit: those without a flag are dropped; the personal alarm comes on
    // after the quick alarm was on, switches it off and loses to it again.
    m.setText(row("optionsBronda"), "FFFF", Origin::File);
    EXPECT_EQ(m.text(row("optionsBronda")), "D596");
}

TEST(UnitModelRules, TheHospitalModeRefusesAPersonalAlarmTyped) {
    CUnitModel m;
    m.setOption(OptHospital, true, Origin::Technician);
    EXPECT_FALSE(m.setOption(OptPersonalAlarm, true, Origin::Technician));
    EXPECT_FALSE(m.option(OptPersonalAlarm));
}

TEST(UnitModelRules, ValuesThatBelongTogetherFollowEachOther) {
    CUnitModel m;
    // A range of 0 is the range alarm off; a range typed while off switches it on.
    m.setText(row("rangeal"), "0", Origin::Technician);
    EXPECT_TRUE(m.flag(flagOf("cb_range_off")));
    m.setText(row("rangeal"), "40", Origin::Technician);
    EXPECT_FALSE(m.flag(flagOf("cb_range_off")));
    m.setText(row("rangeal"), "0", Origin::Technician);
    m.setText(row("rangeal"), "1x", Origin::File); // no number: switched on, refused when written
    EXPECT_FALSE(m.flag(flagOf("cb_range_off")));
    // The SARI switched on or off: the shown SARI goes.
    m.setText(row("showsari"), "12345670123", Origin::Unit);
    m.set(row("cb_sari_off"), true, Origin::Technician);
    EXPECT_EQ(m.text(row("showsari")), "");
    // A sensor switched on without a time starts at the shortest.
    m.set(row("cb_shocks2"), true, Origin::Technician);
    EXPECT_EQ(m.text(row("shockssecBronda")), "20");
    m.set(row("cb_horizontal"), true, Origin::Technician);
    EXPECT_EQ(m.text(row("horizontalsec")), "20");
    // No number left: nothing to confirm.
    m.setText(row("busynotwo"), "123", Origin::Technician);
    m.set(row("cb_confirmation"), true, Origin::Technician);
    m.setText(row("busynotwo"), "", Origin::Technician);
    EXPECT_FALSE(m.flag(flagOf("cb_confirmation")));
}

// ------------------------------------------------------------------ marks

TEST(UnitModelMarks, ATechniciansChangeMarksItsGroupInBothViewsOnlyWhileConnected) {
    CUnitModel m;
    m.setText(row("alarmnr"), "112", Origin::Technician);
    EXPECT_TRUE(m.markedGroups().empty()) << "no unit connected";

    m.setConnected(true);
    m.setText(row("alarmnr"), "110", Origin::Technician);
    EXPECT_TRUE(m.marked("ButtonAlarmNr_W"));
    EXPECT_TRUE(m.marked("ButtonBusyNoLumo_W"));
    EXPECT_FALSE(m.marked("ButtonBusyNo_W"));

    // A PIN marks its group only when whole.
    m.setText(row("pin"), "12", Origin::Technician);
    EXPECT_FALSE(m.marked("ButtonPin_W"));
    m.setText(row("pin"), "1234", Origin::Technician);
    EXPECT_TRUE(m.marked("ButtonPin_W"));
    m.setText(row("pin"), "123", Origin::Technician);
    EXPECT_FALSE(m.marked("ButtonPin_W"));

    // An option switched off by another marks the group it belongs to.
    m.setOption(OptPersonalAlarm, true, Origin::Unit);
    m.groupRead("ButtonOptionsBronda_W");
    m.set(row("cb_confirmation"), true, Origin::Technician);
    EXPECT_TRUE(m.marked("ButtonOptionsBronda_W"));

    // Read from the unit: nothing to write.
    m.groupRead("ButtonAlarmNr_W");
    EXPECT_FALSE(m.marked("ButtonAlarmNr_W"));
    // A value from the unit marks nothing.
    m.setText(row("pcnummer"), "9", Origin::Unit);
    EXPECT_FALSE(m.marked("ButtonPCNr_W"));
}

TEST(UnitModelMarks, AResetClearsValuesAndMarksAndKeepsTheOffHookMode) {
    CUnitModel m;
    m.setConnected(true);
    m.setText(row("pin"), "1234", Origin::Technician);
    m.set(row("rb_offhook_2"), true, Origin::Technician);
    m.set(row("cb_shocks1"), true, Origin::Technician);
    m.setText(row("editparklen"), "12", Origin::Unit);
    m.reset();
    EXPECT_EQ(m.text(row("pin")), "");
    EXPECT_FALSE(m.flag(flagOf("cb_shocks1")));
    EXPECT_TRUE(m.flag(flagOf("rb_offhook_2")));
    EXPECT_EQ(m.text(row("editparklen")), "31");
    EXPECT_EQ(m.text(row("optionsBronda")), "0010");
    EXPECT_EQ(std::get<int>(m.value(row("ring_type"))), 0);
    EXPECT_TRUE(m.markedGroups().empty());
}

// ------------------------------------------------------------------ files

TEST(UnitModelFiles, ADocumentSavedByTheProgramLoadsAndSavesToTheSameBytes) {
    for (const auto& [file, lumo] : {std::pair{"golden_full.xml", false}, {"golden_lumo.xml", true}}) {
        const std::string bytes = fileBytes(std::string(CONFIG_FIXTURES) + "/" + file);
        const config::DocumentValues doc = config::parseDocument(bytes);
        ASSERT_EQ(doc.status, config::ReadStatus::Ok) << file;
        CUnitModel m;
        EXPECT_GT(m.load(doc, LoadKind::Configuration, lumo), 0) << file;
        EXPECT_EQ(m.document(lumo), bytes) << file;
    }
}

TEST(UnitModelFiles, ATemplateLoadsWhatATemplateCarriesAndMarksItsGroups) {
    const auto doc = docOf({{"serialnumber", "0012300099"},
                            {"editpark", "12345670123"},
                            {"pin", "4321"},
                            {"cb_dial_pause", "true"},
                            {"rb_offhook_1", "true"}});
    CUnitModel configuration, templ, lumo;
    configuration.load(doc, LoadKind::Configuration, false);
    templ.load(doc, LoadKind::Template, false);
    lumo.load(doc, LoadKind::Configuration, true);

    EXPECT_EQ(configuration.text(row("serialnumber")), "0012300099");
    EXPECT_EQ(configuration.text(row("editpark")), "12345670123");
    EXPECT_EQ(templ.text(row("serialnumber")), "");
    EXPECT_EQ(templ.text(row("editpark")), "");
    EXPECT_EQ(templ.text(row("pin")), "4321");
    // The dial pause is a value of the full view only.
    EXPECT_TRUE(configuration.flag(flagOf("cb_dial_pause")));
    EXPECT_FALSE(lumo.flag(flagOf("cb_dial_pause")));

    EXPECT_TRUE(configuration.marked("ButtonPin_W"));
    EXPECT_TRUE(configuration.marked("ButtonOffHook_W"));
    EXPECT_FALSE(configuration.marked("ButtonShocksBronda_W")) << "nothing of it changed";
    EXPECT_TRUE(templ.marked("ButtonShocksBronda_W")) << "a template writes its sensors";
    EXPECT_FALSE(lumo.marked("ButtonDialPause_W"));
}

TEST(UnitModelFiles, ALoadThatTakesNothingChangesNothingAndValuesWithoutMeaningCanBeKept) {
    CUnitModel m;
    m.setText(row("pin"), "1111", Origin::Unit);
    m.set(row("ring_type"), 2, Origin::Unit);
    EXPECT_EQ(m.load(docOf({{"serialnumber", "1"}}), LoadKind::Template, false), 0);
    EXPECT_EQ(m.load(config::DocumentValues{}, LoadKind::Configuration, false), 0);
    EXPECT_EQ(m.text(row("pin")), "1111");

    // A file that selects no ring type keeps the unit's when asked to.
    const auto doc = docOf({{"ring_type", "-1"}, {"phrase", " "}, {"pin", "2222"}});
    EXPECT_EQ(m.load(doc, LoadKind::Configuration, false, true), 1);
    EXPECT_EQ(std::get<int>(m.value(row("ring_type"))), 2);
    EXPECT_EQ(m.text(row("pin")), "2222");
    EXPECT_EQ(m.load(doc, LoadKind::Configuration, false, false), 3);
    EXPECT_EQ(std::get<int>(m.value(row("ring_type"))), -1);
}

TEST(UnitModelFiles, TheLoadingOrderLetsTheSensorsOfAFileOverruleItsOptions) {
    // The options word (hospital mode) comes before the sensors in the loading
    // order: the first shock sensor switches the hospital mode off again.
    CUnitModel m;
    m.load(docOf({{"optionsBronda", "0014"}, {"cb_shocks1", "true"}}), LoadKind::Configuration, false);
    EXPECT_TRUE(m.flag(flagOf("cb_shocks1")));
    EXPECT_FALSE(m.option(OptHospital));
}

// ------------------------------------------------------------------ changes

TEST(UnitModelChanges, TheChangesAreTheMarkedGroupsValuesThatDifferFromTheUnits) {
    CUnitModel m;
    m.setConnected(true);
    m.setText(row("alarmnr"), "0049", Origin::Unit);
    m.set(row("cb_alarm_no"), false, Origin::Unit);
    m.setText(row("pcnummer"), "abc", Origin::Unit);
    for (const char* e : {"alarmnr", "cb_alarm_no", "pcnummer"})
        m.takeAsRead(row(e)); // their groups' reads are complete
    m.setText(row("alarmnr"), "0050", Origin::Technician);
    m.setText(row("pcnummer"), " ABC ", Origin::Technician); // the same value to a technician
    m.setText(row("pin"), "1234", Origin::Technician);       // never read

    const auto full = m.changes({"ButtonPin_W", "ButtonAlarmNr_W", "ButtonPCNr_W"}, false);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0].row, row("pin"));
    EXPECT_FALSE(full[0].read.has_value());
    EXPECT_EQ(full[1].row, row("alarmnr"));
    EXPECT_EQ(full[1].read, "0049");
    EXPECT_EQ(full[1].toWrite, "0050");

    // In the Lumo view the alarm number is written with the busy numbers.
    EXPECT_TRUE(m.changes({"ButtonAlarmNr_W"}, true).empty());
    EXPECT_EQ(m.changes({"ButtonBusyNoLumo_W"}, true).size(), 5u) << "alarm number and four busy numbers not read";
}
