// Write-all and loading never lose, corrupt or silently skip a unit's data.
// Each row runs the real window against the simulated unit: read-all (or a
// window that holds nothing), a fixture document loaded, the clicks named,
// write-all. It then compares every write command the unit received in the
// whole run, in order, and the values the unit stores afterwards. Reads are
// left out of the comparison: they change nothing on the unit.
#include "SimFixture.h"

#include "config/ConfigFiles.h"
#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

class SafetyE2E;

struct Row {
    const char* name;
    std::function<void(devsim::SimOptions&)> unit; // the unit's start values
    bool emptyWindow = false;                      // the view setup after read-all
    std::function<void(SafetyE2E&)> duringReadAll; // while read-all waits for an answer
    const char* document = nullptr;                // fixture loaded after read-all
    bool asTemplate = false;
    std::function<void(SafetyE2E&)> clicks;            // after the load, before write-all
    std::vector<std::string> written;                  // every write the unit receives
    std::function<void(devsim::DeviceValues&)> stored; // the start values changed by them
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The registers as "27: 0000 000a", one text each, for readable differences.
std::vector<std::string> registerTexts(const devsim::DeviceValues& v) {
    std::vector<std::string> out;
    for (const auto& [number, words] : v.registers) {
        char text[32];
        std::snprintf(text, sizeof text, "%02x: %04x %04x", number, words.first, words.second);
        out.emplace_back(text);
    }
    return out;
}

// The commands that change something on the unit.
bool isWrite(const std::string& line) {
    for (const char* prefix : {"c 66 ", "c 69 ", "c 6e ", "c 79 ", "c 101 ", "c 127 ", "c 253 ", "c 126 "})
        if (line.starts_with(prefix))
            return true;
    return false;
}

QString fixturePath(const char* name) {
    QStringList roots;
    if (const char* source = std::getenv("TARVO_SOURCE_DIR"))
        roots << QString::fromLocal8Bit(source);
    // <source>/build/<dir>/tests/e2e/bin
    roots << QCoreApplication::applicationDirPath() + QStringLiteral("/../../../../..");
    roots << QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    for (const QString& root : roots) {
        const QString path = QDir(root).filePath(QStringLiteral("tests/e2e/fixtures/") + QLatin1String(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

class SafetyE2E : public SimFixture<::testing::TestWithParam<Row>> {
public:

    // Nothing outstanding and no chain. (After a firmware that fails the
    // check, pendingFunction keeps its id while the unit is Ready.)
    bool idle() const {
        return form->connection->state() == Conn::Ready && form->connection->readAllStep() == 0 &&
               form->connection->writeAllStepsLeft() == 0 && !form->connection->groupReading() &&
               !form->connection->groupWriting();
    }
    bool waitIdle() {
        return runEventsUntil([&] { return idle(); });
    }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }
    std::string receivedText() const {
        std::string all;
        for (const std::string& l : sim->receivedLines())
            all += l + "\n";
        return all;
    }
    std::vector<std::string> writes() const {
        std::vector<std::string> out;
        for (const std::string& l : sim->receivedLines())
            if (isWrite(l))
                out.push_back(l);
        return out;
    }

    // Presses Start in the full view; the connect answer starts read-all,
    // which runs to its end (or stops where the unit makes it stop).
    void connectAndReadAll(const Row& row) {
        devsim::SimOptions options;
        if (row.unit)
            row.unit(options);
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        start = sim->values();
        form = std::make_unique<TFormMain>(QStringList{QStringLiteral("ADVANCED")});
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ui.SpeedButtonStart->click();
        const auto atAc = [&] {
            return form->connection->readAllStep() > 0 &&
                   form->connection->outstanding().function == conn::FnAc;
        };
        ASSERT_TRUE(runEventsUntil([&] { return atAc() || idle(); }))
            << "state " << static_cast<int>(form->connection->state()) << " pending "
            << form->connection->outstanding().function << " fnr " << form->connection->readAllStep()
            << " flags " << form->connection->groupReading() << form->connection->groupWriting() << "\n"
            << receivedText() << debugText();
        if (row.duringReadAll) {
            ASSERT_TRUE(atAc());
            row.duringReadAll(*this);
        }
        ASSERT_TRUE(waitIdle()) << receivedText() << debugText();
    }

    devsim::DeviceValues start;
};

TEST_P(SafetyE2E, UnitGetsOnlyWhatTheWindowHolds) {
    const Row& row = GetParam();
    connectAndReadAll(row);
    if (HasFatalFailure())
        return;
    if (row.emptyWindow)
        form->ViewSetup();
    if (row.document) {
        const QString path = fixturePath(row.document);
        ASSERT_FALSE(path.isEmpty()) << row.document;
        form->findChild<CConfigFiles*>()->loadFrom(path, row.asTemplate);
    }
    if (row.clicks)
        row.clicks(*this);
    ASSERT_TRUE(waitIdle()) << debugText();
    form->connection->writeAllClick();
    ASSERT_TRUE(waitIdle()) << receivedText() << debugText();

    EXPECT_EQ(writes(), row.written) << receivedText();
    devsim::DeviceValues expected = start;
    if (row.stored)
        row.stored(expected);
    const devsim::DeviceValues now = sim->values();
    EXPECT_EQ(registerTexts(now), registerTexts(expected));
    EXPECT_EQ(now.ac, expected.ac);
    EXPECT_EQ(now.sariOn, expected.sariOn);
    EXPECT_EQ(now.sari, expected.sari);
    EXPECT_EQ(now.alarmRecord, expected.alarmRecord);
    EXPECT_EQ(now.pcRecord, expected.pcRecord);
    EXPECT_EQ(now.busyRecords, expected.busyRecords);
}

// The unit's values at the start of every row (besides the simulator's
// delivery values): an AC, call numbers, the SARI off and audio without auto gain.
void aUnit(devsim::SimOptions& o) {
    o.values.ac = devsim::acRecord("1234");
    o.values.alarmRecord = devsim::dialRecord('c', "112");
    o.values.pcRecord = devsim::dialRecord(0, "110");
    o.values.busyRecords = {devsim::dialRecord('0', "111"), devsim::dialRecord('1', "222"),
                            devsim::dialRecord('2', ""), devsim::dialRecord('3', "")};
    o.values.registers[0x33] = {0x0a03, 0x0251};
}

// Each row names only the fields it needs; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const Row kRows[] = {
    {.name = "WriteClickDuringReadAllStaysARefusedWrite",
     .unit = aUnit,
     .duringReadAll =
         [](SafetyE2E& t) {
             // The technician types DTMF values and clicks the write while
             // read-all waits: refused (Busy), and no flag may stay behind to
             // turn the pre-alarm, busy-number or DTMF reads into writes.
             auto& ui = t.form->ui;
             ui.CheckBoxTVProtokoll->setChecked(true);
             for (QLineEdit* e : {ui.EditTV_BS_Anzahl, ui.EditTV_BS_Laenge, ui.EditTV_DTMF_On,
                                  ui.EditTV_DTMF_Off, ui.EditTV_DTMF_Vol})
                 e->setText(QStringLiteral("3"));
             ASSERT_TRUE(ui.ButtonTV_W->isEnabled());
             ui.ButtonTV_W->click();
             EXPECT_FALSE(t.form->connection->groupWriting());
         },
     .written = {}},
    {.name = "WriteAllAfterUnsupportedFirmwareWritesNothing",
     .unit =
         [](devsim::SimOptions& o) {
             aUnit(o);
             o.firmware = "F5.01.01";
         }},
    {.name = "SensorBoxEditedInAnEmptyWindowWritesNoTimes",
     .unit = aUnit,
     .emptyWindow = true,
     .clicks =
         [](SafetyE2E& t) {
             t.form->ui.CheckBoxAccelerometer->setChecked(true);
             ASSERT_TRUE(t.form->ui.ButtonShocksBronda_W->isEnabled());
         }},
    {.name = "FileWithoutOptionsWordKeepsTheOptions",
     .unit =
         [](devsim::SimOptions& o) {
             aUnit(o);
             o.values.registers[0x3a] = {0x0610, 0}; // personal and quick alarm
         },
     .document = "no_options_word.xml",
     .written = {"c 66 0 2468 ffff"},
     .stored =
         [](devsim::DeviceValues& v) {
             v.registers[0x00] = {0x2468, 0xffff};
         }},
    {.name = "TemplateWithNoOffHookModeWritesNoMode",
     .unit =
         [](devsim::SimOptions& o) {
             aUnit(o);
             o.values.registers[0x35] = {0x0002, 0x001e};
         },
     .emptyWindow = true,
     .document = "offhook_none.xml",
     .asTemplate = true},
    {.name = "LoadedFeaturePackageDoesNotStallWriteAll",
     .unit =
         [](devsim::SimOptions& o) {
             aUnit(o);
             o.featurePackage = 0x72FF;
         },
     .document = "feature_package.xml",
     .written = {"c 253 7FDF", "c 79 055f ffff ffff ffff ffff ffff ffff ffff",
                 "c 79 1fff ffff ffff ffff ffff ffff ffff ffff",
                 "c 79 2fff ffff ffff ffff ffff ffff ffff ffff",
                 "c 79 3fff ffff ffff ffff ffff ffff ffff ffff", "c 66 38 0001 0f"},
     .stored =
         [](devsim::DeviceValues& v) {
             v.busyRecords = {devsim::dialRecord('0', "55"), devsim::dialRecord('1', ""),
                              devsim::dialRecord('2', ""), devsim::dialRecord('3', "")};
             v.registers[0x38] = {0x0001, 0x000f};
         }},
    {.name = "LoadedSariMicAndRingTypeReachTheUnit",
     .unit =
         [](devsim::SimOptions& o) {
             aUnit(o);
             o.values.registers[0x33] = {0x1a03, 0x0251}; // auto gain on
         },
     .document = "sari_mic_ring.xml",
     .written = {"c 127 0 0000 2345", "c 66 33 0a03 0251", "c 66 39 0001 0003"},
     .stored =
         [](devsim::DeviceValues& v) {
             v.sariOn = true;
             v.sari = 0x2345;
             v.registers[0x33] = {0x0a03, 0x0251};
             v.registers[0x39] = {0x0001, 0x0003};
         }},
    {.name = "RingTypeMinusOneSelectsNoRingType",
     .unit = aUnit,
     .document = "ring_none.xml",
     .clicks =
         [](SafetyE2E& t) {
             EXPECT_EQ(t.form->ui.ComboBoxRingType->currentIndex(), -1);
             // Even clicked, the write has no ring type to send.
             t.form->markWrite(t.form->ui.ButtonGroupRing_W, true);
             t.form->ui.ButtonGroupRing_W->click();
         }},
    {.name = "DialPauseSwitchFromAFileNeverWritesAPauseTimeNotRead",
     .unit =
         [](devsim::SimOptions& o) {
             // Read-all stops at the firmware, before the dial pause.
             aUnit(o);
             o.firmware = "F5.01.01";
             o.values.registers[0x28] = {0x0000, 0x0bee};
         },
     .document = "dial_pause.xml"},
    {.name = "TooLongAcAndNumbersFromAFileAreRefused",
     .unit = aUnit,
     .document = "long_numbers.xml",
     .written = {"c 66 0 4321 ffff"},
     .stored =
         [](devsim::DeviceValues& v) {
             v.registers[0x00] = {0x4321, 0xffff};
         }},
    {.name = "QuotesBackslashesAndNonAsciiFromAFileAreRefused",
     .unit = aUnit,
     .document = "quotes.xml",
     .written = {"c 66 28 0001 0000"},
     .stored =
         [](devsim::DeviceValues& v) {
             v.registers[0x28] = {0x0001, 0x0000};
         }},
    {.name = "RangeAndPhraseThatAreNoNumbersAreRefused",
     .unit = aUnit,
     .document = "not_numbers.xml",
     .written = {"c 66 0 1357 ffff"},
     .stored =
         [](devsim::DeviceValues& v) {
             v.registers[0x00] = {0x1357, 0xffff};
         }},
};
#pragma GCC diagnostic pop

INSTANTIATE_TEST_SUITE_P(Rows, SafetyE2E, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
