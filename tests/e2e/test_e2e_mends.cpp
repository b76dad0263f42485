// Units that misbehave quietly, against the program's real objects, the real
// 100 ms timer and the simulator: slow units are never misidentified, Start
// released during an attempt leaves no connection, and a unit that never ends
// its line keeps the log small.
#include "SimFixture.h"

#include "connection/FunctionIds.h"
#include "devsim/quillon_sim.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <set>

namespace {

class MendsE2E : public SimFixture<> {
protected:

    void startSim(devsim::SimOptions options) {
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
    }
    void makeForm(const QStringList& args = {}) {
        form = std::make_unique<TFormMain>(args);
        form->portChosen = true;
        form->ui.ComboBoxComPort->setEnabled(true);
        form->ui.ComboBoxComPort->setEditText(QString::fromStdString(sim->portPath()));
        form->ui.SpeedButtonStart->setEnabled(true);
    }
    std::string logFileText() {
        form->LogFlush();
        QFile file(QString::fromStdString(form->logFile.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    int linesStartingWith(const std::string& prefix) const {
        const auto lines = sim->receivedLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.starts_with(prefix); }));
    }
    int count(const std::string& text, const std::string& part) const {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    bool readAllEnded() const {
        const auto& c = *form->connection;
        return c.state() == Conn::Ready && c.outstanding().function == 0 && c.readAllStep() == 0;
    }
    void expectNoConnection() {
        EXPECT_EQ(form->connection->state(), Conn::Idle);
        EXPECT_TRUE(form->connection->exchange() == nullptr);
        EXPECT_FALSE(form->ui.SpeedButtonStart->isChecked());
        EXPECT_EQ(form->ui.SpeedButtonStart->text(), form->startCaption);
    }

};

} // namespace

// Answers 300 ms late normally come before the first "C 4"; answers 3 s late
// come after some of them (the first goes out 0.5 s after the wake-up, the
// second 1 s after), and those retries' answers follow. Everything the window
// shows of the unit's identity is what the unit sent: the answer to the
// wake-up is the connect answer and the retries' answers are dropped, however
// many retries a busy machine let go out in time. The faster unit is watched
// to the end of read-all, the slower one until every retry's answer was
// dropped. (3 s stays within the answer time-out of a command, 4.6 s.)
TEST_F(MendsE2E, SlowUnitIsNeverMisidentified) {
    for (const int delay : {300, 3000}) {
        SCOPED_TRACE(delay);
        devsim::SimOptions options;
        options.emc = 0x00123;
        options.psn = 0x12345;
        options.featurePackage = 0xF0FF;
        options.answerDelayMs = delay;
        startSim(options);
        makeForm({QStringLiteral("LOGFILE")});
        std::set<QString> serials, packages, titles;
        QObject::connect(form->ui.EditSerialNumberLumo, &QLineEdit::textChanged,
                         [&](const QString& t) { serials.insert(t); });
        QObject::connect(form->ui.EditFPLumo, &QLineEdit::textChanged,
                         [&](const QString& t) { packages.insert(t); });
        QObject::connect(form.get(), &QWidget::windowTitleChanged,
                         [&](const QString& t) { titles.insert(t); });

        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return !packages.empty(); }))
            << (*form).ui.RichEditDebug->toPlainText().toStdString();
        // Every retry's late answer (all of them "r 0") is dropped, none taken.
        EXPECT_TRUE(runEventsUntil(
            [&] { return count(logFileText(), "dropped: r 0") >= linesStartingWith("C 4"); }))
            << logFileText();
        if (delay == 300) {
            EXPECT_TRUE(runEventsUntil([&] { return readAllEnded(); })) << logFileText();
        }

        EXPECT_EQ(serials, (std::set<QString>{QStringLiteral("002910074565")}));
        EXPECT_EQ(packages, (std::set<QString>{QStringLiteral("BASIC")}));
        EXPECT_EQ(titles, (std::set<QString>{QStringLiteral("Title        TAG   74565")}));
        EXPECT_NE(form->ui.EditSerialNumberLumo->palette().color(QPalette::Base),
                  form->colourOf(StatusColour::Red));
        if (delay == 3000) {
            EXPECT_GE(linesStartingWith("C 4"), 1);
        }
        (*form->connection).closeConnection();
        form.reset();
        sim->stop();
    }
}

// Start released while the unit is woken and while the connect answer is
// awaited: the attempt ends at once, and nothing connects afterwards.
TEST_F(MendsE2E, StartReleasedDuringAnAttemptLeavesNoConnection) {
    devsim::SimOptions options;
    options.answerDelayMs = 1500; // the connect answer would come after the release
    startSim(options);
    makeForm();
    struct Case {
        const char* name;
        std::function<bool()> reached;
    } cases[] = {
        {"waking", [&] { return form->connection->exchange() != nullptr; }},
        {"connecting", [&] { return form->connection->state() == Conn::Connecting; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->ui.SpeedButtonStart->click();
        ASSERT_TRUE(runEventsUntil(c.reached));
        form->ui.SpeedButtonStart->click();
        expectNoConnection();
        // The unit's late answers find no connection; nothing starts again.
        runEventsFor(2500);
        expectNoConnection();
        EXPECT_EQ(form->ui.EditSerialNumberLumo->text(), QString());
    }
}

// Released after the connect answer, while the serial number is read: the
// unit is told to leave service mode ("c 4") at once, then the port closes.
TEST_F(MendsE2E, StartReleasedDuringIdentificationDisconnects) {
    devsim::SimOptions options;
    options.answerDelayMs = 300;
    startSim(options);
    makeForm({QStringLiteral("LOGFILE")});
    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil(
        [&] { return form->connection->outstanding().function == conn::FnSerialNumber; }));
    ASSERT_TRUE(sim->waitForLine("c 34", testwait::limitMs())); // out of the exchange: "c 4" is not dropped
    form->ui.SpeedButtonStart->click();
    EXPECT_EQ(form->connection->state(), Conn::Closing);
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Idle; }))
        << form->ui.RichEditDebug->toPlainText().toStdString();
    EXPECT_TRUE(sim->waitForLine("c 4", testwait::limitMs()));
    expectNoConnection();
    runEventsFor(1000);
    expectNoConnection();
}

// The unit answers the serial read with 20000 characters and no line end. The
// log of the whole attempt, to the answer time-out, stays under 3 bytes per
// character received (before: about 220 per character, some 4.4 MB): the
// first 200 fill the answer buffer and are traced character by character as
// every answer is; the rest is logged once per 200, every character in order.
TEST_F(MendsE2E, BabblingUnitKeepsTheLogSmall) {
    constexpr int kBabble = 20000;
    devsim::SimOptions options;
    options.overlongAfterCommand = 2; // the wake-up is the first command, "c 34" the second
    options.overlongLength = kBabble;
    startSim(options);
    makeForm({QStringLiteral("LOGFILE")});
    ASSERT_TRUE(form->logFile.isOpen());
    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->answerLength() == 200; }));
    // The answer time-out ends the attempt; Start is down: the next one wakes the unit.
    ASSERT_TRUE(runEventsUntil([&] { return form->connection->state() == Conn::Waking; }));
    const std::string log = logFileText();
    EXPECT_LT(log.size(), 3u * kBabble) << log.size();
    std::string notStored;
    const std::string mark = " not stored):";
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        notStored += log.substr(from, log.find("\r\n", from) - from);
    }
    EXPECT_EQ(notStored, std::string(kBabble - 200, 'x'));
    EXPECT_NE(log.find("===== TIMEOUT!"), std::string::npos);
    // The unit answers the next attempt normally.
    EXPECT_TRUE(runEventsUntil(
        [&] { return form->ui.EditSerialNumberLumo->text() == QStringLiteral("002910074565"); }));
}
