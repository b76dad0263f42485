// The command-line twin: the real program, started without a display, against
// the simulated unit. Exit status, result lines and files; a file it saves is
// byte for byte what Save in the window writes after the same read.
#include "SimFixture.h"
#include "config/ConfigFiles.h"
#include "devsim/quillon_sim.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program in folder with no display at all.
ProgramRun runProgram(const QString& folder, const QStringList& args, int ms = 60000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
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
    // A configuration read from the unit with the PIN changed.
    QString fileWithPin(const char* pin) {
        const QString read = path("read.xml");
        const ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--read"), read});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QByteArray bytes = fileBytes(read);
        const int at = bytes.indexOf("<pin value=\"");
        EXPECT_GE(at, 0);
        const int from = at + 12;
        bytes.replace(from, bytes.indexOf('"', from) - from, pin);
        const QString changed = path("changed.xml");
        QFile f(changed);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return changed;
    }
    QString port;
};

} // namespace

// Usage and port errors: exit 2 with a message, nothing on standard output,
// nothing sent to the unit.
TEST_F(CommandLine, UsageAndPortErrorsExitTwo) {
    startSim();
    QFile templ(path("t.xml"));
    ASSERT_TRUE(templ.open(QIODevice::WriteOnly));
    templ.write("<?xml version=\"1.0\"?><wurzelQUILLON><pin value=\"1111\"/></wurzelQUILLON>");
    templ.close();
    const QString t = path("t.xml");
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--info")}, "--port"},
        {{QStringLiteral("--port"), port, QStringLiteral("--info"), QStringLiteral("--read"), path("x.xml")}, "only one"},
        {{QStringLiteral("--port"), port, QStringLiteral("--write"), path("missing.xml")}, "no such file"},
        {{QStringLiteral("--port"), port, QStringLiteral("--production"), t}, "--out"},
        {{QStringLiteral("--port"), port, QStringLiteral("--read"), path("x.xml"), QStringLiteral("--template")}, "--template"},
        {{QStringLiteral("--port"), port, QStringLiteral("--production"), t, QStringLiteral("--out"), path("o"),
          QStringLiteral("--count"), QStringLiteral("0")}, "--count"},
        {{QStringLiteral("--port"), port, QStringLiteral("--read")}, "needs a value"},
        {{QStringLiteral("--port"), path("no-such-port"), QStringLiteral("--info")}, "cannot open the port"},
        {{QStringLiteral("--port"), t, QStringLiteral("--info")}, "not a serial port"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.message << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_TRUE(sim->receivedLines().empty());
}

// --info and --read in both views; the saved file equals a Save in the
// window after its own read-all of the same unit.
TEST_F(CommandLine, InfoAndReadSaveWhatTheWindowSaves) {
    startSim();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full view" : "Lumo view");
        QStringList view;
        if (full)
            view << QStringLiteral("ADVANCED");
        ProgramRun r = run(view + QStringList{QStringLiteral("--port"), port, QStringLiteral("--info")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("firmware: F6.04.17"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(full ? QLatin1String("view: full") : QLatin1String("view: Quillon LUMO")))
            << r.out.toStdString();

        const QString saved = path(full ? "full.xml" : "lumo.xml");
        r = run(view + QStringList{QStringLiteral("--port"), port, QStringLiteral("--read"), saved});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String("\tread\t"))) << r.out.toStdString();

        form = std::make_unique<TFormMain>(QStringList{QStringLiteral("EN")} + view);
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
        ASSERT_TRUE(runEventsUntil([&] { return ended; }, 30000));
        EXPECT_TRUE(complete) << form->ui.EditStatusBar->text().toStdString() << "\n"
                              << form->ui.RichEditDebug->toPlainText().toStdString();
        const QString windowSave = path("window.xml");
        ASSERT_TRUE(form->findChild<CConfigFiles*>()->saveTo(windowSave));
        EXPECT_EQ(fileBytes(saved).toStdString(), fileBytes(windowSave).toStdString());
        form->connection->closeConnection();
        form.reset();
    }
}

// --write: a changed PIN reaches the unit and the result is green; a unit that
// refuses the write gives exit 1 and "write refused".
TEST_F(CommandLine, WriteReportsWhatTheUnitTook) {
    startSim();
    const QString changed = fileWithPin("4321");
    ProgramRun r = run({QStringLiteral("--port"), port, QStringLiteral("--write"), changed});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("\tverified\t"))) << r.out.toStdString();
    std::string lines;
    for (const std::string& l : sim->receivedLines())
        lines += l + "\n";
    EXPECT_NE(lines.find("c 66 0 4321 ffff\n"), std::string::npos) << lines;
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
