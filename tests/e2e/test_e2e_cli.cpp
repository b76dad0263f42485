// The command-line twin: the real program, started without a display, against
// the simulated unit. Exit status, result lines and files; a file it saves is
// byte for byte what Save in the window writes after the same read.
#include "SimFixture.h"
#include "config/ConfigFiles.h"
#include "devsim/quillon_sim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Prepares p to run the program in folder with no display at all.
void prepareProgram(QProcess& p, const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
}

// Runs the program in folder with no display at all. ms: the limit of a run
// that normally takes seconds, far above it so that a busy machine never
// turns a slow run into a failure.
ProgramRun runProgram(const QString& folder, const QStringList& args, int ms = 180000) {
    QProcess p;
    prepareProgram(p, folder);
    p.start(QStringLiteral(TARVO_PROGRAM), args);
    ProgramRun r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not end: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CommandLine : public SimFixture<::testing::Test> {
protected:
    void startSim(const devsim::SimOptions& options = {}) {
        sim = std::make_unique<devsim::QuillonSim>(options);
        ASSERT_TRUE(sim->start()) << sim->lastError();
        port = QString::fromStdString(sim->portPath());
    }
    ProgramRun run(QStringList args) {
        args.prepend(QStringLiteral("EN"));
        return runProgram(dir.path(), args);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The unit's configuration as --read saves it.
    QByteArray readUnit() {
        const QString read = path("read.xml");
        const ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--read"), read});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return fileBytes(read);
    }
    // A configuration read from the unit with element values changed.
    QString fileWith(std::initializer_list<std::pair<const char*, const char*>> values,
                     const char* name = "changed.xml") {
        QByteArray bytes = readUnit();
        for (const auto& [element, value] : values) {
            const QByteArray tag = QByteArray("<") + element + " value=\"";
            const int at = bytes.indexOf(tag);
            EXPECT_GE(at, 0) << element;
            const int from = at + static_cast<int>(tag.size());
            bytes.replace(from, bytes.indexOf('"', from) - from, value);
        }
        const QString changed = path(name);
        QFile f(changed);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return changed;
    }
    QString fileWith(const char* element, const char* value, const char* name = "changed.xml") {
        return fileWith({{element, value}}, name);
    }
    QString fileWithPin(const char* pin) { return fileWith("pin", pin); }
    // Every line the unit received, one per line.
    std::string received() const {
        std::string lines;
        for (const std::string& l : sim->receivedLines())
            lines += l + "\n";
        return lines;
    }
    QString port;
};

// The fields of a result line.
QStringList fields(const QString& out) {
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QStringList() : lines.last().split(QLatin1Char('\t'));
}

} // namespace

// Usage, file and port errors: exit 2 with a one-line message, nothing on
// standard output, and not one byte sent to the unit: a typo must never
// change what is written, and a file or path that cannot work is found
// before the unit is read.
TEST_F(CommandLine, UsageFileAndPortErrorsExitTwoWithNothingSent) {
    startSim();
    const auto write = [this](const char* name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    };
    const QString t = write("t.xml", "<?xml version=\"1.0\"?><wurzelQUILLON><pin value=\"1111\"/></wurzelQUILLON>");
    const QString empty = write("empty.xml", "");
    const QString notXml = write("notxml.xml", "pin=1111\n");
    const QString foreign = write("foreign.xml", "<?xml version=\"1.0\"?><settings><pin value=\"1\"/></settings>");
    const QString nothing = write("nothing.xml", "<?xml version=\"1.0\"?><wurzelQUILLON><other value=\"1\"/></wurzelQUILLON>");
    const QString identityOnly =
        write("identity.xml", "<?xml version=\"1.0\"?><wurzelQUILLON><serialnumber value=\"1\"/></wurzelQUILLON>");
    const QString P = QStringLiteral("--port");
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--info")}, "--port"},
        {{P, port, QStringLiteral("--info"), QStringLiteral("--read"), path("x.xml")}, "only one"},
        {{P, port, QStringLiteral("--write"), path("missing.xml")}, "no such file"},
        {{P, port, QStringLiteral("--production"), t}, "--out"},
        {{P, port, QStringLiteral("--read"), path("x.xml"), QStringLiteral("--template")}, "--template"},
        {{P, port, QStringLiteral("--production"), t, QStringLiteral("--out"), path("o"), QStringLiteral("--count"),
          QStringLiteral("0")},
         "--count"},
        {{P, port, QStringLiteral("--read")}, "needs a value"},
        // Several ports belong to a production run; --all-ports finds them itself.
        {{P, port, P, path("other"), QStringLiteral("--info")}, "several --port"},
        {{P, port, P, port, QStringLiteral("--production"), t, QStringLiteral("--out"), path("o")}, "given twice"},
        {{QStringLiteral("--all-ports"), QStringLiteral("--read"), path("x.xml")}, "--all-ports belongs"},
        {{QStringLiteral("--all-ports"), P, port, QStringLiteral("--production"), t, QStringLiteral("--out"),
          path("o")},
         "exclude each other"},
        {{P, port, P, path("no-such-port"), QStringLiteral("--production"), t, QStringLiteral("--out"), path("o")},
         "no-such-port"},
        // Misspelt or unknown options, in every mode.
        {{P, port, QStringLiteral("--write"), t, QStringLiteral("--tempalte")}, "unknown option --tempalte"},
        {{P, port, QStringLiteral("--info"), QStringLiteral("--frobnicate")}, "unknown option --frobnicate"},
        {{P, port, QStringLiteral("--info"), QStringLiteral("-v")}, "unknown option -v"},
        {{P, port, QStringLiteral("--inof")}, "unknown option --inof"},
        {{QStringLiteral("--frobnicate")}, "unknown option --frobnicate"},
        // No display and nothing to do without one.
        {{}, "no display"},
        {{P, port}, "no display"},
        // Files that cannot be written to a unit.
        {{P, port, QStringLiteral("--write"), empty}, "cannot be loaded"},
        {{P, port, QStringLiteral("--write"), notXml}, "cannot be loaded"},
        {{P, port, QStringLiteral("--write"), foreign}, "cannot be loaded"},
        {{P, port, QStringLiteral("--write"), nothing}, "holds no value"},
        {{P, port, QStringLiteral("--write"), identityOnly}, "holds no value"},
        {{P, port, QStringLiteral("--production"), empty, QStringLiteral("--out"), path("o")}, "cannot be loaded"},
        // Places that cannot be written, with the path and the reason.
        {{P, port, QStringLiteral("--read"), path("no-such-folder/x.xml")},
         "no-such-folder: No such file or directory"},
        {{P, port, QStringLiteral("--read"), dir.path()}, "Is a directory"},
        {{P, port, QStringLiteral("--production"), t, QStringLiteral("--out"), t}, "cannot use the folder"},
        // The history: serial numbers as the window shows them, --at only
        // with --restore and as a time, nothing to restore named.
        {{QStringLiteral("--history"), QStringLiteral("74565")}, "twelve digits"},
        {{QStringLiteral("--history"), QStringLiteral("002910074565"), P, port}, "--history takes no --port"},
        {{QStringLiteral("--restore"), QStringLiteral("002910074565")}, "--restore need --port"},
        {{P, port, QStringLiteral("--restore"), QStringLiteral("002910074565"), QStringLiteral("--at"),
          QStringLiteral("yesterday")},
         "--at needs a time"},
        {{P, port, QStringLiteral("--info"), QStringLiteral("--at"), QStringLiteral("2026-12-17 10:00")},
         "--at belongs to --restore"},
        {{P, port, QStringLiteral("--restore"), QStringLiteral("002910074565")}, "nothing to restore"},
        {{QStringLiteral("--history"), QStringLiteral("002910074565"), QStringLiteral("--history-db"),
          QStringLiteral("postgresql://tarvo:secret@db/history")},
         "password"},
        // Ports.
        {{P, path("no-such-port"), QStringLiteral("--info")}, "cannot open the port"},
        {{P, t, QStringLiteral("--info")}, "not a serial port"},
        {{P, QStringLiteral("/dev/null"), QStringLiteral("--info")}, "not a serial port"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.message << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(received(), "");

    // A port another program holds (its lock) is named as such.
    const int held = ::open(sim->portPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const ProgramRun r = run({P, port, QStringLiteral("--info")});
    ::close(held);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("held by another program"))) << r.err.toStdString();
    EXPECT_EQ(received(), "");
}

// --info and --read in both views: the file holds every group of the unit,
// whatever the view (ADVANCED changes nothing), and equals a Save of the
// full view in the window after its own read-all of the same unit. Result
// lines have the same fixed columns in every action, or are JSON.
TEST_F(CommandLine, InfoAndReadSaveEveryGroupWhatever) {
    startSim();
    QByteArray first;
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "ADVANCED" : "without ADVANCED");
        QStringList view;
        if (advanced)
            view << QStringLiteral("ADVANCED");
        ProgramRun r = run(view + QStringList{QStringLiteral("--port"), port, QStringLiteral("--info")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList f = fields(r.out);
        ASSERT_EQ(f.size(), 8) << r.out.toStdString();
        EXPECT_EQ(f[1], QLatin1String("read"));
        EXPECT_EQ(f[2], QLatin1String("F6.04.17"));
        EXPECT_TRUE(QFile::exists(f[5])) << "backup " << f[5].toStdString();

        r = run(view + QStringList{QStringLiteral("--port"), port, QStringLiteral("--info"), QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed().toUtf8()).object();
        EXPECT_EQ(o.value(QLatin1String("result")).toString(), QLatin1String("read")) << r.out.toStdString();
        EXPECT_FALSE(o.value(QLatin1String("check_digit")).toString().isEmpty()) << r.out.toStdString();
        EXPECT_EQ(o.value(QLatin1String("serial")).toString(), f[0]);

        const QString saved = path(advanced ? "full.xml" : "lumo.xml");
        r = run(view + QStringList{QStringLiteral("--port"), port, QStringLiteral("--read"), saved});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        f = fields(r.out);
        ASSERT_EQ(f.size(), 8) << r.out.toStdString();
        EXPECT_EQ(f[1], QLatin1String("read"));
        EXPECT_EQ(f[6], saved);
        const QByteArray bytes = fileBytes(saved);
        EXPECT_TRUE(bytes.contains("<cb_dial_pause ")) << bytes.toStdString();
        EXPECT_FALSE(bytes.contains("<ring_type value=\"-1\"")) << bytes.toStdString();
        if (first.isEmpty())
            first = bytes;
        else
            EXPECT_EQ(bytes.toStdString(), first.toStdString());
    }

    form = std::make_unique<TFormMain>(QStringList{QStringLiteral("EN"), QStringLiteral("ADVANCED")});
    form->portChosen = true;
    form->ui.ComboBoxComPort->setEnabled(true);
    form->ui.ComboBoxComPort->setEditText(port);
    form->ui.SpeedButtonStart->setEnabled(true);
    bool ended = false;
    bool complete = false;
    QObject::connect(form->connection, &CConnection::readAllEnded, [&](bool c) {
        ended = true;
        complete = c;
    });
    form->ui.SpeedButtonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return ended; }, 60000));
    EXPECT_TRUE(complete) << form->ui.EditStatusBar->text().toStdString();
    const QString windowSave = path("window.xml");
    ASSERT_TRUE(form->findChild<CConfigFiles*>()->saveTo(windowSave));
    EXPECT_EQ(first.toStdString(), fileBytes(windowSave).toStdString());
}

// Without ADVANCED, a changed busy timer (a value the Lumo view does not
// write) reaches the unit and is read back; a file with "no selection" for
// the ring type and an empty phrase (saved in a view that never read them)
// leaves those as the unit has them; --dry-run lists a change and sends no
// write.
TEST_F(CommandLine, WriteGivesTheUnitEveryValueOfTheFile) {
    startSim();
    const QString busy = fileWith("busytimer", "50", "busy.xml");
    ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), busy, QStringLiteral("--dry-run")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("^change\t[^\t]*\t[^\t]*\t45\t50$"),
                                                  QRegularExpression::MultilineOption)))
        << r.out.toStdString();
    EXPECT_EQ(fields(r.out).value(1), QLatin1String("dry run"));
    EXPECT_EQ(received().find("c 66"), std::string::npos) << received();

    r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), busy});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fields(r.out).value(1), QLatin1String("verified")) << r.out.toStdString();
    EXPECT_NE(received().find("c 66 38 "), std::string::npos) << received();
    EXPECT_TRUE(readUnit().contains("<busytimer value=\"50\"/>"));

    const QString lumo = fileWith({{"busytimer", "45"}, {"ring_type", "-1"}, {"phrase", ""}}, "lumo.xml");
    r = run({QStringLiteral("ADVANCED"), QStringLiteral("--port"), port, QStringLiteral("--write"), lumo});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(fields(r.out).value(1), QLatin1String("verified")) << r.out.toStdString();
}

// A configuration saved from another unit: refused before anything is
// written (both serial numbers named), written with --any-unit, and its
// template part written with --template.
TEST_F(CommandLine, OtherUnitsConfigurationIsRefused) {
    startSim();
    const QString changed = fileWithPin("4321");
    sim->stop();
    devsim::SimOptions other;
    other.psn = 0x54321;
    startSim(other);
    ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), changed});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QStringList f = fields(r.out);
    EXPECT_EQ(f.value(1), QLatin1String("other unit")) << r.out.toStdString();
    EXPECT_TRUE(f.value(7).contains(f.value(0))) << r.out.toStdString();
    EXPECT_TRUE(f.value(7).contains(QLatin1String("002910074565"))) << r.out.toStdString();
    EXPECT_EQ(received().find("c 66"), std::string::npos) << received();

    for (const char* how : {"--template", "--any-unit"}) {
        r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), changed, QLatin1String(how)});
        EXPECT_EQ(r.exitCode, 0) << how << r.err.toStdString();
        EXPECT_EQ(fields(r.out).value(1), QLatin1String("verified")) << how << r.out.toStdString();
    }
    EXPECT_NE(received().find("c 66 0 4321 ffff"), std::string::npos) << received();
}

// Ctrl+C while writing: the command under way is answered, the unit is told
// to leave service mode ("c 4"), and the run says "interrupted" with what was
// written and what was not, exit 130.
TEST_F(CommandLine, InterruptFinishesTheCommandAndLeavesServiceMode) {
    startSim();
    const QString many = fileWith({{"pin", "9876"}, {"ac", "1357"}, {"busytimer", "33"}}, "many.xml");
    sim->stop();
    devsim::SimOptions slow;
    slow.answerDelayMs = 400;
    startSim(slow);

    QProcess p;
    prepareProgram(p, dir.path());
    p.start(QStringLiteral(TARVO_PROGRAM),
            {QStringLiteral("EN"), QStringLiteral("--port"), port, QStringLiteral("--write"), many});
    ASSERT_TRUE(p.waitForStarted());
    // The first write of write-all is on the wire: interrupt now.
    ASSERT_TRUE(sim->waitForLine("c 66", 180000)) << received();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
    const QStringList fl = fields(out);
    EXPECT_EQ(fl.value(1), QLatin1String("interrupted")) << out.toStdString();
    EXPECT_TRUE(fl.value(7).contains(QLatin1String("not written:"))) << out.toStdString();
    const std::vector<std::string> lines = sim->receivedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "c 4") << received();
    // The write under way was finished (a group's pair at most), the rest
    // was left: three groups were due.
    int writes = 0;
    for (const std::string& l : lines)
        writes += l.rfind("c 66", 0) == 0 ? 1 : 0;
    EXPECT_GE(writes, 1) << received();
    EXPECT_LE(writes, 2) << received();
}

// Progress and messages in the chosen language, from the language file.
TEST_F(CommandLine, ProgressInTheChosenLanguage) {
    startSim();
    const QString t = fileWithPin("2468");
    QDir(dir.path()).mkdir(QStringLiteral("de"));
    const ProgramRun r = runProgram(dir.filePath(QStringLiteral("de")),
                                    {QStringLiteral("DE"), QStringLiteral("--port"), port, QStringLiteral("--production"),
                                     t, QStringLiteral("--out"), path("out"), QStringLiteral("--count"),
                                     QStringLiteral("1")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("warte auf ein Gerät"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("Serienprogrammierung beendet"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("waiting for a unit"))) << r.err.toStdString();
}

// --write: a changed PIN reaches the unit and the result is green; a unit that
// refuses the write gives exit 1 and "write refused".
TEST_F(CommandLine, WriteReportsWhatTheUnitTook) {
    startSim();
    const QString changed = fileWithPin("4321");
    ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), changed});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(fields(r.out).value(1), QLatin1String("verified")) << r.out.toStdString();
    EXPECT_NE(received().find("c 66 0 4321 ffff\n"), std::string::npos) << received();
    sim->stop();

    devsim::SimOptions refusing;
    refusing.refusesWriteRegisters = {0x0};
    startSim(refusing);
    r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), changed});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\twrite refused\t"))) << r.out.toStdString();
    sim->stop();

    // A unit that stores another value than written: verify catches it, and
    // --no-verify does not look.
    devsim::SimOptions altering;
    altering.altersWriteRegisters = {0x0};
    startSim(altering);
    r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), changed});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\tverify failed\t"))) << r.out.toStdString();
    r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), changed, QStringLiteral("--no-verify")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\twritten\t"))) << r.out.toStdString();
}

// --production --count 1: the unit's file and one CSV row.
TEST_F(CommandLine, ProductionOfOneUnit) {
    startSim();
    const QString changed = fileWithPin("2468");
    const QString out = path("out");
    const ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--production"), changed,
                       QStringLiteral("--out"), out, QStringLiteral("--count"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    const QString serial = lines[0].section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(QFile::exists(out + QLatin1Char('/') + serial + QStringLiteral(".xml")));
    const QList<QByteArray> rows = fileBytes(out + QStringLiteral("/production.csv")).split('\n');
    ASSERT_GE(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("date_time,serial_number,firmware,feature_package,result,seconds"));
    EXPECT_TRUE(rows[1].contains("," + serial.toLatin1() + ",F6.04.17,")) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].contains(",verified,")) << rows[1].toStdString();
}

// --production on two adapters at once: one result line per unit naming its
// port, one CSV with a port column, each unit written; --count counts the
// units of both ports together.
TEST_F(CommandLine, ProductionOnTwoPortsAtOnce) {
    startSim();
    const QString t = fileWithPin("2468");
    devsim::SimOptions second;
    second.psn = 0x33333;
    devsim::QuillonSim other(second);
    ASSERT_TRUE(other.start()) << other.lastError();
    const QString otherPort = QString::fromStdString(other.portPath());
    const QString out = path("out");
    const ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--port"), otherPort,
                              QStringLiteral("--production"), t, QStringLiteral("--out"), out,
                              QStringLiteral("--count"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    QStringList ports;
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 9) << line.toStdString();
        EXPECT_EQ(f[1], QLatin1String("verified")) << line.toStdString();
        ports << f[8];
    }
    ports.sort();
    QStringList expected{port, otherPort};
    expected.sort();
    EXPECT_EQ(ports, expected);
    // Progress names the port of each line.
    EXPECT_TRUE(r.err.contains(otherPort + QStringLiteral(": "))) << r.err.toStdString();
    const QList<QByteArray> rows = fileBytes(out + QStringLiteral("/production.csv")).split('\n');
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], "date_time,serial_number,firmware,feature_package,result,seconds,port");
    EXPECT_EQ(sim->values().registers.at(0x0).first, 0x2468);
    EXPECT_EQ(other.values().registers.at(0x0).first, 0x2468);
}

// --count N ends after N units done: a unit that refuses its write is
// recorded and does not count.
TEST_F(CommandLine, CountCountsUnitsDone) {
    startSim();
    const QString t = fileWithPin("2468");
    sim->stop();
    devsim::SimOptions refusing;
    refusing.refusesWriteRegisters = {0x0};
    devsim::SimOptions taking;
    taking.psn = 0x22222;
    sim = std::make_unique<devsim::QuillonSim>(devsim::SimOptions{}, std::vector<devsim::SimOptions>{refusing, taking});
    ASSERT_TRUE(sim->start()) << sim->lastError();
    port = QString::fromStdString(sim->portPath());

    QProcess p;
    prepareProgram(p, dir.path());
    p.start(QStringLiteral(TARVO_PROGRAM), {QStringLiteral("EN"), QStringLiteral("--port"), port,
                                            QStringLiteral("--production"), t, QStringLiteral("--out"), path("out"),
                                            QStringLiteral("--count"), QStringLiteral("1")});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains('\n') && p.state() == QProcess::Running && waited.elapsed() < 180000) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("\twrite refused\t")) << out.toStdString();
    sim->next();
    ASSERT_TRUE(p.waitForFinished(180000));
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 1);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_TRUE(lines[1].contains("\tverified\t")) << out.toStdString();
}
