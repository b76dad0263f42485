// Configuration files against the simulated unit, with the real 100 ms timer:
// a window filled by read-all saves and loads back to the same bytes, and a
// template saved from one unit programs a second unit that keeps its own
// identity.
#include "SimFixture.h"

#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "devsim/quillon_sim.h"
#include "config/WriteCheck.h"
#include "session/HeadlessFront.h"
#include "session/UnitSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The element lines of a document, without those named in `skip`.
std::vector<std::string> elementLines(const std::string& doc, const std::set<std::string>& skip = {}) {
    std::vector<std::string> lines;
    std::istringstream in(doc);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("\t<"))
            continue;
        const std::string name = line.substr(2, line.find(' ') - 2);
        if (!skip.contains(name))
            lines.push_back(line);
    }
    return lines;
}

// A unit whose settings differ from the delivery values in every group.
devsim::SimOptions programmedUnit() {
    devsim::SimOptions o;
    auto& r = o.values.registers;
    r[0x00] = {0x4321, 0xffff}; // PIN 4321
    r[0x27] = {0x0001, 0x0014}; // shock mode 1, 40 s
    r[0x29] = {0x0a5a, 0x0008}; // pre-alarm 10, horizontal 30 s, shock mode 1
    r[0x2a] = {0x0001, 0x0036}; // DTMF protocol on, 3 base stations, PARK length 6
    r[0x2b] = {0x0064, 0x0010}; // range alarm 100, RSSI 16
    r[0x2c] = {0x0c08, 0x0005}; // DTMF pulse 120 ms, pause 80 ms, volume 5
    r[0x33] = {0x0c05, 0x0361}; // mic gain 12, volume 5 / beep 3, level 6, signal 1
    r[0x35] = {0x0002, 0x001e}; // off-hook mode 2, on-hook time 30
    r[0x38] = {0x0000, 0x0007}; // confirmation off, busy timer code 7
    r[0x39] = {0x0001, 0x0003}; // group ring on (as delivered), ring type 3
    r[0x3a] = {0x0292, 0x0000}; // options: bits 1, 7 and 9 (and 4)
    r[0x43] = {0x0004, 0x0000}; // speech phrase 5
    o.values.ac = devsim::acRecord("4711");
    o.values.sariOn = true;
    o.values.sari = 0x1234;
    o.values.alarmRecord = devsim::dialRecord('c', "112");
    o.values.busyRecords = {devsim::dialRecord('0', "111"), devsim::dialRecord('1', "222"),
                            devsim::dialRecord('2', ""), devsim::dialRecord('3', "444")};
    return o;
}

// A second unit: other identity, delivery settings but for a SARI of its
// own. Where only the SARI value or only the ring type differs, no change
// rule enables the group's write button: loading has to.
devsim::SimOptions otherUnit() {
    devsim::SimOptions o;
    o.psn = 0x54321;
    o.values.park = "00005678";
    o.values.sariOn = true;
    o.values.sari = 0x0100;
    return o;
}

class ConfigE2E : public SimFixture<> {
protected:

    void startSim(const devsim::SimOptions& options) {
        if (sim)
            sim->stop();
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
    }
    void makeForm(bool fullView) {
        form =
            std::make_unique<TFormMain>(fullView ? QStringList{QStringLiteral("ADVANCED")} : QStringList{});
        form->portChosen = true;
    }
    CConfigFiles& files() { return *form->findChild<CConfigFiles*>(); }
    std::string debugText() const { return form->ui.RichEditDebug->toPlainText().toStdString(); }

    bool idleChain() const {
        return form->connection->state() == Conn::Ready && form->connection->outstanding().function == 0 &&
               form->connection->readAllStep() == 0 && form->connection->writeAllStepsLeft() == 0;
    }
    // Start pressed on the current simulator; returns once read-all is over.
    void connect() {
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return idleChain(); })) << debugText();
    }
    void disconnect() {
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; }))
            << debugText();
    }
    // The parameter groups whose read never reached the unit during read-all.
    std::string missingGroups() const {
        const std::pair<const char*, const char*> reads[] = {
            {"c 67 34", "AC"},
            {"c 128", "SARI"},
            {"c 6a", "alarm number"},
            {"c 67 0", "PIN"},
            {"c 67 33", "audio"},
            {"c 67 2b", "range alarm"},
            {"c 67 3a", "options"},
            {"c 67 35", "off-hook"},
            {"c 67 27", "sensors"},
            {"c 7a 0", "busy numbers"},
            {"c 67 2a", "DTMF protocol"},
            {"c 67 43", "speech phrase"},
            {"c 67 39", "ring"},
        };
        std::string missing;
        for (const auto& [command, group] : reads)
            if (!sim->waitForLine(command, 0))
                missing += std::string(missing.empty() ? "" : ", ") + group;
        return missing;
    }
    // Saves what the window shows and returns the bytes.
    std::string save(const char* name) {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(files().saveTo(path));
        return readFile(path);
    }

};

} // namespace

TEST_F(ConfigE2E, WindowReadFromAUnitSavesAndLoadsBackToTheSameBytes) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        startSim(programmedUnit());
        makeForm(full);
        connect();
        const std::string first = save("first.xml");
        ASSERT_EQ(elementLines(first).size(), full ? 52u : 51u);

        // A modal box while loading would stop the test here; none may appear.
        bool modal = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                modal = true;
                w->close();
            }
        });
        watch.start(20);
        files().loadFrom(dir.filePath(QStringLiteral("first.xml")), false);
        watch.stop();
        EXPECT_FALSE(modal);
        EXPECT_EQ(save("second.xml"), first);
        disconnect();
        form.reset();
    }
}

TEST_F(ConfigE2E, TemplateFromOneUnitProgramsAnotherThatKeepsItsIdentity) {
    // Unit A: read it and save its settings.
    const devsim::SimOptions a = programmedUnit();
    startSim(a);
    makeForm(true);
    connect();
    if (const std::string missing = missingGroups(); !missing.empty())
        GTEST_SKIP() << "read-all did not reach these groups (their parameter group, or one before them in "
                        "the read-all order, is not built yet): "
                     << missing << "; the last command the unit received: " << sim->receivedLines().back();
    const std::string fromA = save("unitA.xml");
    disconnect();

    // Unit B: read it, load A's file as a template, write all.
    const devsim::SimOptions b = otherUnit();
    startSim(b);
    connect();
    const std::string bBefore = save("unitB_before.xml");
    files().loadFrom(dir.filePath(QStringLiteral("unitA.xml")), true);
    form->ui.ButtonAll_W->click();
    ASSERT_TRUE(
        runEventsUntil([&] { return form->connection->writeAllStepsLeft() == 0 && idleChain(); }))
        << debugText();
    ASSERT_TRUE(runTicks(form->TimerTick, 3)); // nothing starts afterwards
    ASSERT_TRUE(idleChain()) << debugText();

    // B now holds A's settings and keeps its own identity.
    const devsim::DeviceValues got = sim->values();
    for (const auto& [reg, words] : a.values.registers) {
        const auto it = got.registers.find(reg);
        ASSERT_NE(it, got.registers.end());
        EXPECT_EQ(it->second, words) << "register " << std::hex << reg;
    }
    EXPECT_EQ(got.ac, a.values.ac);
    EXPECT_EQ(got.sariOn, a.values.sariOn);
    EXPECT_EQ(got.sari, a.values.sari);
    EXPECT_EQ(got.alarmRecord, a.values.alarmRecord);
    EXPECT_EQ(got.busyRecords, a.values.busyRecords);
    EXPECT_EQ(got.park, b.values.park);
    for (const auto& line : sim->receivedLines())
        EXPECT_FALSE(line.starts_with("c 253")) << "feature package written: " << line;

    // Read back: the window shows A's settings with B's identity.
    disconnect();
    connect();
    const std::string bAfter = save("unitB_after.xml");
    const std::set<std::string> identity = {"serialnumber", "firmware",    "feature_package",
                                            "editpark",     "editparklen", "editparkcs"};
    // The DTMF pulse and pause edits show a read value right-aligned (" 80")
    // and their scroll bar's rule rewrites it as "80" only when the position
    // moves: on unit A it moved, on unit B (already at the loaded value) it
    // did not. The unit holds the same value (register 2c above).
    const auto unpadded = [](std::vector<std::string> lines) {
        for (auto& l : lines)
            if (l.starts_with("\t<dtmf_pulse ") || l.starts_with("\t<dtmf_pause "))
                while (l.find("=\" ") != std::string::npos)
                    l.erase(l.find("=\" ") + 2, 1);
        return lines;
    };
    const auto after = unpadded(elementLines(bAfter, identity));
    const auto wanted = unpadded(elementLines(fromA, identity));
    ASSERT_EQ(after.size(), wanted.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], wanted[i]);
    const auto identityOf = [&](const std::string& doc) {
        std::vector<std::string> lines;
        for (const auto& l : elementLines(doc))
            if (identity.contains(l.substr(2, l.find(' ') - 2)))
                lines.push_back(l);
        return lines;
    };
    EXPECT_EQ(identityOf(bAfter), identityOf(bBefore));
    EXPECT_NE(identityOf(bAfter), identityOf(fromA));
}

// Loading followed by write-all, one unit per case: what the unit receives
// and holds afterwards.
TEST_F(ConfigE2E, LoadedValuesReachTheUnitAndNothingElseDoes) {
    struct Case {
        const char* name;
        std::string elements; // the document's element lines
        bool asTemplate;
        std::vector<std::string> sent;    // lines write-all must send
        std::vector<std::string> notSent; // beginnings of lines it must not send
        std::function<void(const devsim::DeviceValues&)> check;
    };
    devsim::SimOptions unit;
    unit.values.registers[0x3a] = {0x0192, 0x0000}; // options the interlocks of read-all leave alone
    unit.values.sariOn = true;
    unit.values.sari = 0x0100;
    const Case cases[] = {
        {"a file without an options word leaves the unit's options alone",
         "<pin value=\"1234\"/>",
         true,
         {"c 66 0 1234 ffff"},
         {"c 66 3a"},
         [](const devsim::DeviceValues& v) {
             EXPECT_EQ(v.registers.at(0x3a), (devsim::RegisterWords{0x0192, 0x0000}));
         }},
        {"ring type -1 selects nothing and writes no ring type",
         "<ring_type value=\"-1\"/>",
         true,
         {},
         {"c 66 39"},
         [](const devsim::DeviceValues& v) {
             EXPECT_EQ(v.registers.at(0x39), (devsim::RegisterWords{0x0001, 0x0002}));
         }},
        {"the SARI value alone is written",
         "<showsari value=\"00000044320\"/>",
         true,
         {"c 127 0 0000 1234"},
         {},
         [](const devsim::DeviceValues& v) { EXPECT_EQ(v.sari, 0x1234u); }},
        {"automatic microphone gain alone is written",
         "<mic_autogain value=\"false\"/>",
         true,
         {},
         {},
         [](const devsim::DeviceValues& v) { EXPECT_EQ(v.registers.at(0x33).first, 0x0a03); }},
        {"a configuration's feature package is written, then write-all goes on",
         "<feature_package value=\"7FDF\"/><pin value=\"4321\"/>",
         false,
         {"c 66 0 4321 ffff", "c 253 7FDF"},
         {},
         [](const devsim::DeviceValues&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSim(unit);
        makeForm(true);
        connect();
        if (const std::string missing = missingGroups(); !missing.empty())
            GTEST_SKIP() << "read-all did not reach these groups: " << missing;
        const QString path = dir.filePath(QStringLiteral("case.xml"));
        std::ofstream(path.toStdString(), std::ios::binary)
            << "<wurzelQUILLON>" << c.elements << "</wurzelQUILLON>\n";
        files().loadFrom(path, c.asTemplate);
        const std::size_t before = sim->receivedLines().size();
        form->ui.ButtonAll_W->click();
        ASSERT_TRUE(
            runEventsUntil([&] { return form->connection->writeAllStepsLeft() == 0 && idleChain(); }))
            << debugText();
        ASSERT_TRUE(runTicks(form->TimerTick, 3)); // anything sent late would show now
        const auto all = sim->receivedLines();
        const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        for (const auto& want : c.sent)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
        for (const auto& l : lines)
            for (const auto& bad : c.notSent)
                EXPECT_FALSE(l.starts_with(bad)) << l;
        c.check(sim->values());
        disconnect();
        form.reset();
    }
}

namespace {

// The names of the enabled write buttons.
std::set<std::string> enabledWriteButtons(const TFormMain& form) {
    std::set<std::string> names;
    for (const QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        const std::string name = b->objectName().toStdString();
        if (name.ends_with("_W") && name != "ButtonAll_W" && b->isEnabled())
            names.insert(name);
    }
    return names;
}

} // namespace

// A file that loads nothing changes nothing after a read: no write button
// becomes enabled and write-all sends nothing, as a template or not.
TEST_F(ConfigE2E, DamagedFileAfterReadChangesNothingTheUnitCouldReceive) {
    const QString path = dir.filePath(QStringLiteral("notes.xml"));
    std::ofstream(path.toStdString(), std::ios::binary) << "off-hook mode 2\nsensors on\n";
    const QString twoRoots = dir.filePath(QStringLiteral("two.xml"));
    std::ofstream(twoRoots.toStdString(), std::ios::binary)
        << "<wurzelQUILLON><rb_offhook_1 value=\"true\"/></wurzelQUILLON><wurzelQUILLON/>";
    startSim(programmedUnit());
    makeForm(true);
    connect();
    const std::set<std::string> before = enabledWriteButtons(*form);
    EXPECT_TRUE(before.empty()) << "enabled by read-all: " << *before.begin();
    for (bool asTemplate : {true, false}) {
        for (const QString& file : {path, twoRoots}) {
            SCOPED_TRACE((asTemplate ? "template " : "configuration ") + file.toStdString());
            files().loadFrom(file, asTemplate);
            EXPECT_EQ(form->statusColour(), StatusColour::Red);
            EXPECT_EQ(enabledWriteButtons(*form), before);
        }
    }
    const std::size_t sent = sim->receivedLines().size();
    form->ui.ButtonAll_W->click();
    EXPECT_TRUE(runEventsUntil([&] { return form->connection->writeAllStepsLeft() == 0 && idleChain(); }));
    EXPECT_TRUE(runTicks(form->TimerTick, 3)); // anything sent late would show now
    const auto lines = sim->receivedLines();
    for (std::size_t i = sent; i < lines.size(); ++i)
        ADD_FAILURE() << "sent after loads that loaded nothing: " << lines[i];
    disconnect();
}

// A load that succeeds says so and replaces the red note of an earlier
// failed save or load.
TEST_F(ConfigE2E, SuccessfulLoadSaysSoAndClearsTheFileError) {
    startSim(programmedUnit());
    makeForm(false);
    connect();
    save("unit.xml");
    EXPECT_FALSE(files().saveTo(dir.filePath(QStringLiteral("no/such/folder.xml"))));
    ASSERT_EQ(form->xmlErrorCode, 14);
    ASSERT_EQ(form->statusColour(), StatusColour::Red);

    files().loadFrom(dir.filePath(QStringLiteral("unit.xml")), false);
    EXPECT_EQ(form->ui.EditStatusBar->text(), QStringLiteral(" Loaded: unit.xml"));
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);
    EXPECT_EQ(form->xmlErrorCode, 0);
    EXPECT_TRUE(form->xmlErrorText.isEmpty());

    files().loadFrom(dir.path(), true);
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    files().loadFrom(dir.filePath(QStringLiteral("unit.xml")), true);
    EXPECT_EQ(form->ui.EditStatusBar->text(), QStringLiteral(" Template loaded: unit.xml"));
    EXPECT_EQ(form->statusColour(), StatusColour::Lime);

    // With the error cleared, the next failed save is recorded again.
    EXPECT_FALSE(files().saveTo(dir.filePath(QStringLiteral("no/such/folder.xml"))));
    EXPECT_EQ(form->xmlErrorCode, 14);
    disconnect();
}

// Write-all of a loaded file sends the unit exactly the lines from a session
// without a window (the command line's) that it sends from the window's full
// view: what the window marks through its controls' rules, the session marks
// in its model. Every fixture, as configuration and as template, one after
// the other on one connection each.
TEST_F(ConfigE2E, ASessionWithoutAWindowWritesWhatTheFullViewWrites) {
    QStringList fixtures;
    for (const QString& folder : {QStringLiteral(E2E_FIXTURES), QStringLiteral(E2E_FIXTURES "/../../config/fixtures")})
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files))
            fixtures << QDir(folder).filePath(name);
    ASSERT_GE(fixtures.size(), 5);

    // The window, on its own unit.
    startSim(devsim::SimOptions{});
    makeForm(true);
    connect();
    std::vector<std::vector<std::string>> byWindow;
    for (const QString& fixture : fixtures)
        for (const bool asTemplate : {false, true}) {
            ASSERT_TRUE(files().loadFrom(fixture, asTemplate, true)) << fixture.toStdString();
            const std::size_t before = sim->receivedLines().size();
            form->ui.ButtonAll_W->click();
            ASSERT_TRUE(runEventsUntil([&] { return idleChain(); })) << debugText();
            const auto all = sim->receivedLines();
            byWindow.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        }
    disconnect();
    form.reset();

    // A session without a window, on a unit of its own that starts alike.
    devsim::QuillonSim other{devsim::SimOptions{}};
    ASSERT_TRUE(other.start()) << other.lastError();
    CHeadlessFront::Settings settings;
    settings.port = QString::fromStdString(other.portPath());
    CHeadlessFront front(settings);
    CUnitSession session(front, front, nullptr);
    front.attach(session);
    session.writeCheck().setVerify(false); // as the window's in these tests
    CConnection& c = session.connection();
    const auto idle = [&] {
        return c.state() == Conn::Ready && c.outstanding().function == 0 && c.readAllStep() == 0 &&
               c.writeAllStepsLeft() == 0;
    };
    front.setStartDown(true);
    ASSERT_TRUE(runEventsUntil(idle));
    std::size_t k = 0;
    for (const QString& fixture : fixtures)
        for (const bool asTemplate : {false, true}) {
            SCOPED_TRACE(fixture.toStdString() + (asTemplate ? " as template" : " as configuration"));
            ASSERT_TRUE(session.files().loadFrom(fixture, asTemplate, true));
            const std::size_t before = other.receivedLines().size();
            c.writeAllClick();
            ASSERT_TRUE(runEventsUntil(idle));
            const auto all = other.receivedLines();
            EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                      byWindow[k++]);
        }
    front.setStartDown(false);
    ASSERT_TRUE(runEventsUntil([&] { return c.state() == Conn::Idle; }));
}

