/*
 * Runs the command-line actions without the window. The run checks the files the action needs and
 * then the port, and drives either one unit round (read, write, info) or a production station over
 * several ports. Result lines go to the output stream; progress and errors go to the error stream.
 * A problem with the input ends the run with exit code 2. Otherwise the code is 0, 1 when a unit
 * failed, or 130 after Ctrl+C. The free helpers open, test and rank the serial ports, and flatten
 * text fields so each one fits on a tab-separated line.
 */
#include "app/BatchRun.h"
#include "app/ProductionRun.h"
#include "app/ProductionStation.h"
#include "config/ConfigWindow.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "transport/platform/PortTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts the C library's message for an errno value from the local 8-bit encoding.
QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// A folder files can be created in; the reason when not.
bool canCreateIn(const QString& folder, QString* reason) {
    // reason must be non-null, because every failure writes it. Existence is tested first, so a
    // missing folder reports ENOENT rather than ENOTDIR.
    const QFileInfo info(folder);
    if (!info.exists()) {
        *reason = errnoText(ENOENT);
        return false;
    }
    if (!info.isDir()) {
        *reason = errnoText(ENOTDIR);
        return false;
    }
    // Creating an entry needs both write and search permission on the folder. The errno left by
    // access becomes the reason.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        *reason = errnoText(errno);
        return false;
    }
    return true;
}

} // namespace

// Replaces each run of tabs, carriage returns and line feeds with one space, so a field cannot
// split a tab-separated line. For example, "a\t\tb\n" becomes "a b ".
QString LineField(QString text) {
    static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]+"));
    return text.replace(breaks, QStringLiteral(" "));
}

// reason may be null here, and every write to it is guarded. EBUSY from open is reported as the
// port being held by another program.
bool canOpenPort(const QString& path, QString* reason) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: a port whose modem lines are down must not hang here.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (reason)
            *reason = err == EBUSY ? QStringLiteral("%1: port held by another program").arg(path)
                                   : QStringLiteral("%1: %2").arg(path, errnoText(err));
        return false;
    }
    struct stat st {};
    // A character device that is no terminal (/dev/null) is no serial port.
    const bool isPort = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::isatty(fd) == 1;
    // The program holds its port with an exclusive lock: another one that
    // holds it now is named, not run into.
    const bool held = isPort && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    // held needs isPort to be true, so at most one of these two messages is set.
    if (!isPort && reason)
        *reason = QStringLiteral("%1: not a serial port (a terminal device)").arg(path);
    if (held && reason)
        *reason = QStringLiteral("%1: port held by another program").arg(path);
    return isPort && !held;
}

namespace {

// The serial ports: the adapter of the 19200-baud mode (rank 0), then that of
// the 9600-baud mode (1), then the others (2), each in list order.
struct PortEntry {
    std::string name;
    int rank;
};
// stable_sort keeps list order within each rank. For example, ports a(2), b(0), c(1), d(0) come
// out as b, d, c, a.
std::vector<PortEntry> rankedPorts() {
    // The sysfs root can be moved for tests; /sys otherwise.
    const QByteArray root = qEnvironmentVariableIsEmpty("TARVO_SYSFS_ROOT") ? QByteArray("/sys")
                                                                            : qgetenv("TARVO_SYSFS_ROOT");
    std::vector<PortEntry> entries;
    for (const std::string& p : platform::ListSerialPorts(root.toStdString())) {
        int rank = 2;
        if (platform::MatchAdapter({p}, true))
            rank = 0;
        else if (platform::MatchAdapter({p}, false))
            rank = 1;
        entries.push_back({p, rank});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PortEntry& a, const PortEntry& b) { return a.rank < b.rank; });
    return entries;
}

} // namespace

// Returns only the adapters of one baud mode: rank 0 for highBaud, rank 1 otherwise. Ports of rank
// 2 are never returned.
QStringList ExpectedAdapters(bool highBaud) {
    QStringList paths;
    for (const PortEntry& e : rankedPorts())
        if (e.rank == (highBaud ? 0 : 1))
            paths << QString::fromLocal8Bit(platform::PortPath(e.name).c_str());
    return paths;
}

// Prints one line per ranked port, either as compact JSON or as path, name and kind separated by
// tabs. It returns 0 every time, even when no port is listed and nothing is printed.
int ListPorts(const TCommandLine& cl, std::FILE* out) {
    for (const PortEntry& e : rankedPorts()) {
        const QString path = QString::fromLocal8Bit(platform::PortPath(e.name).c_str());
        const QString name = QString::fromLocal8Bit(e.name.c_str());
        const char* kind = e.rank == 0 ? "expected" : e.rank == 1 ? "expected-9600" : "other";
        QString line;
        if (cl.json) {
            QJsonObject o;
            o.insert(QStringLiteral("path"), path);
            o.insert(QStringLiteral("name"), name);
            o.insert(QStringLiteral("kind"), QLatin1String(kind));
            line = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        } else {
            line = QStringLiteral("%1\t%2\t%3").arg(path, name, QLatin1String(kind));
        }
        std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
    }
    std::fflush(out);
    return 0;
}

TBatchRun::TBatchRun(CUnitSession& session, const TCommandLine& commandLine, std::FILE* out, std::FILE* err,
                     QObject* parent)
    : QObject(parent), m_session(session), m_cl(commandLine), m_out(out), m_err(err) {}

// Passes the key and the English text to the session context's programText.
QString TBatchRun::text(const char* key, const char* english) const {
    return m_session.context().programText(key, english);
}

// Each line is flushed at once, so a reader of a pipe sees progress while the run is still under
// way.
void TBatchRun::printErr(const QString& text) {
    std::fprintf(m_err, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_err);
}

void TBatchRun::printOut(const QString& text) {
    std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_out);
}

QString TBatchRun::resultLine(const Line& l, bool json) {
    // The JSON number is parsed back from this rounded text. For example, 12.345 seconds is
    // written as "12.3" and stored as 12.3.
    const QString seconds = QString::number(l.seconds, 'f', 1);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("serial"), l.identity.serial);
        o.insert(QStringLiteral("result"), l.result);
        o.insert(QStringLiteral("firmware"), l.identity.firmware);
        o.insert(QStringLiteral("feature_package"), l.identity.featurePackage);
        o.insert(QStringLiteral("seconds"), seconds.toDouble());
        o.insert(QStringLiteral("backup"), l.backup);
        o.insert(QStringLiteral("saved"), l.saved);
        o.insert(QStringLiteral("detail"), l.detail);
        // check_digit and port appear in JSON only when they are non-empty. The text form never
        // carries the check digit, and it adds the port as a ninth field only when one is set.
        if (!l.identity.checkDigit.isEmpty())
            o.insert(QStringLiteral("check_digit"), l.identity.checkDigit);
        if (!l.port.isEmpty())
            o.insert(QStringLiteral("port"), l.port);
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    QStringList fields{LineField(l.identity.serial), LineField(l.result), LineField(l.identity.firmware),
                       LineField(l.identity.featurePackage), seconds, LineField(l.backup), LineField(l.saved),
                       LineField(l.detail)};
    if (!l.port.isEmpty())
        fields << LineField(l.port);
    return fields.join(QLatin1Char('\t'));
}

void TBatchRun::progress(const QString& text) {
    portProgress(0, text);
}

// Strips a trailing ": N ms" and prints a line only when it differs from the last line of the same
// port. For example, "waiting: 300 ms" and then "waiting: 400 ms" both reduce to "waiting", so the
// second one prints nothing.
void TBatchRun::portProgress(int port, const QString& text) {
    // The status bar counts the wait in 100 ms steps: one line per wait.
    static const QRegularExpression elapsed(QStringLiteral(":\\s*\\d+ ms$"));
    QString line = text;
    line.remove(elapsed);
    QString& last = m_lastProgress[port];
    if (line != last)
        printErr(portPrefix(port) + line);
    last = line;
}

// With several ports each progress line names its port.
QString TBatchRun::portPrefix(int port) const {
    // Empty for a single-unit round, where there is no station, and for a station with a single
    // port.
    return m_station != nullptr && m_station->portCount() > 1 ? m_station->portName(port) + QStringLiteral(": ")
                                                              : QString();
}

// Write and Production need a loadable document holding at least one writable value. Production
// always counts as template mode. Read needs a target it can create, and Production needs an
// output folder it can use.
bool TBatchRun::checkFiles() {
    using A = TCommandLine::Action;
    const auto fail = [this](const QString& message) {
        printErr(QStringLiteral("tarvo-programmer: ") + message);
        return false;
    };
    if (m_cl.action == A::Write || m_cl.action == A::Production) {
        const bool asTemplate = m_cl.asTemplate || m_cl.action == A::Production;
        const config::DocumentValues doc = config::readDocumentFile(QFile::encodeName(m_cl.actionFile).toStdString());
        if (doc.status != config::ReadStatus::Ok) {
            const QString why = m_session.files().loadProblemText(doc, m_cl.actionFile).trimmed();
            return fail(text("txtCliFileRefused", "%1 cannot be loaded: %2").arg(m_cl.actionFile, why));
        }
        // A file that gives the unit nothing is not what was meant.
        const auto& table = config::elementTable();
        bool any = false;
        // Stops at the first row that counts. Such a row has a full-write button, a value in the
        // document, and a value that is not empty. In template mode the row must also be marked
        // inTemplate.
        for (std::size_t row = 0; row < table.size() && !any; ++row) {
            any = table[row].fullWriteButton != nullptr && doc.values[row] &&
                  (!asTemplate || table[row].inTemplate) && !config::holdsNoValue(row, *doc.values[row]);
        }
        if (!any) {
            return fail(asTemplate ? text("txtCliNothingInTemplate", "%1 holds no value a template gives a unit")
                                         .arg(m_cl.actionFile)
                                   : text("txtCliNothingInFile", "%1 holds no value to write to a unit")
                                         .arg(m_cl.actionFile));
        }
    }
    QString reason;
    if (m_cl.action == A::Read) {
        const QFileInfo target(m_cl.actionFile);
        if (target.isDir())
            return fail(text("txtCliCannotCreate", "cannot create %1: %2").arg(m_cl.actionFile, errnoText(EISDIR)));
        if (!canCreateIn(target.absolutePath(), &reason))
            return fail(text("txtCliCannotCreate", "cannot create %1: %2")
                            .arg(m_cl.actionFile, target.absolutePath() + QStringLiteral(": ") + reason));
        // A file that does not exist passes here, because its folder was already checked above.
        if (target.exists() && !target.isWritable())
            return fail(text("txtCliCannotCreate", "cannot create %1: %2").arg(m_cl.actionFile, errnoText(EACCES)));
    }
    if (m_cl.action == A::Production) {
        // The result of mkpath is not checked here. canCreateIn then gives the reason when the
        // folder still cannot be used.
        QDir().mkpath(m_cl.outputDir);
        if (!canCreateIn(m_cl.outputDir, &reason))
            return fail(text("txtCliCannotCreateFolder", "cannot use the folder %1: %2").arg(m_cl.outputDir, reason));
    }
    return true;
}

void TBatchRun::start() {
    if (!checkFiles()) {
        finish(2);
        return;
    }
    // Production skips the single-port check below; the station opens its own ports later.
    if (m_cl.action == TCommandLine::Action::Production) {
        startProduction();
        return;
    }
    QString reason;
    if (!canOpenPort(m_cl.port, &reason)) {
        printErr(text("txtCliNoPort", "tarvo-programmer: cannot open the port %1").arg(reason));
        finish(2);
        return;
    }
    m_round = new TUnitRound(m_session, this);
    connect(m_round, &TUnitRound::progress, this, &TBatchRun::progress);
    connect(m_round, &TUnitRound::finished, this, &TBatchRun::roundFinished);
    TUnitRound::Job job;
    // The path is made absolute now, relative to the current directory at this moment. Every
    // identity read is saved to that same file. Actions other than Read and Write run with a
    // default job.
    if (m_cl.action == TCommandLine::Action::Read) {
        const QString path = QFileInfo(m_cl.actionFile).absoluteFilePath();
        job.savePath = [path](const TUnitRound::Identity&) { return path; };
    } else if (m_cl.action == TCommandLine::Action::Write) {
        job.writePath = QFileInfo(m_cl.actionFile).absoluteFilePath();
        job.asTemplate = m_cl.asTemplate;
        job.verify = m_cl.verify;
        job.anyUnit = m_cl.anyUnit;
        job.dryRun = m_cl.dryRun;
    }
    m_round->start(job);
}

void TBatchRun::startProduction() {
    // With allPorts, the ports are the plugged-in adapters that match the session's baud mode;
    // otherwise they are the list given on the command line.
    const QStringList ports = m_cl.allPorts ? ExpectedAdapters(m_sessionSettings.highBaud) : m_cl.ports;
    if (ports.isEmpty()) {
        printErr(text("txtCliNoAdapters", "tarvo-programmer: no adapter of the expected kind is plugged in"));
        finish(2);
        return;
    }
    m_station = new TProductionStation(m_sessionSettings, this);
    // The first port given is served by the session made for it.
    if (!m_cl.allPorts && !m_cl.port.isEmpty())
        m_station->addSession(m_session, m_cl.port);
    connect(m_station, &TProductionStation::progress, this, &TBatchRun::portProgress);
    connect(m_station, &TProductionStation::waitingForUnit, this, [this](int port, bool same, const QString& serial) {
        printErr(portPrefix(port) +
                 (same ? text("txtCliUnitDone", "unit %1 is done already: waiting for the next unit").arg(serial)
                       : text("txtCliWaiting", "waiting for a unit")));
    });
    connect(m_station, &TProductionStation::unitRecorded, this, [this](int, const TProductionRun::Record& r) {
        // The fields are given in declaration order: identity, result word, seconds, backup, saved
        // path and detail. The port is set separately.
        Line line{r.identity, TUnitRound::resultWord(r.result), r.seconds, r.backup, r.saved, r.detail};
        line.port = r.port;
        printOut(resultLine(line, m_cl.json));
        // In production only Verified and Written count as success. Every other result marks the
        // whole run as failed.
        if (r.result != TUnitRound::Result::Verified && r.result != TUnitRound::Result::Written)
            m_anyFailure = true;
    });
    connect(m_station, &TProductionStation::portEnded, this, [this](int port, const QString& error) {
        if (!error.isEmpty()) {
            printErr(portPrefix(port) + error);
            m_anyFailure = true;
        }
    });
    connect(m_station, &TProductionStation::finished, this, [this] {
        const auto c = m_station->counts();
        printErr(text("txtCliProductionEnded", "production ended: %1 done, %2 failed, %3 lost")
                     .arg(c.done)
                     .arg(c.failed)
                     .arg(c.lost));
        // Two or more interrupts give 130. Otherwise any failure gives 1, and a clean run gives 0.
        finish(m_interrupts >= 2 ? 130 : m_anyFailure ? 1 : 0);
    });
    TProductionRun::Settings settings;
    settings.templatePath = m_cl.actionFile;
    settings.outputDir = m_cl.outputDir;
    settings.verify = m_cl.verify;
    settings.count = m_cl.count;
    // A station that cannot start ends the run with code 2, and its error text is printed.
    if (!m_station->start(settings, ports)) {
        printErr(QStringLiteral("tarvo-programmer: ") + m_station->error());
        finish(2);
    }
}

void TBatchRun::roundFinished(TUnitRound::Result result) {
    using R = TUnitRound::Result;
    // After a second Ctrl+C, interrupt has already printed the Interrupted line and finished the
    // run, so this late result is dropped.
    if (m_finished)
        return; // ended at once by a second Ctrl+C: its line is out
    const TUnitRound::Identity id = m_round->identity();
    if (result == R::DryRun) {
        // The changes as the window's dialog lists them: field, group, read
        // from the unit, to be written.
        const QString notRead = text("txtChangesNotRead", "not read");
        for (const TWriteChange& c : m_round->changes()) {
            if (m_cl.json) {
                QJsonObject o;
                o.insert(QStringLiteral("change"), c.field);
                o.insert(QStringLiteral("group"), c.group);
                // A value that was never read from the unit is an empty string in JSON and "not
                // read" in the text form.
                o.insert(QStringLiteral("read"), c.read ? c.before : QString());
                o.insert(QStringLiteral("to_be_written"), c.after);
                printOut(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
            } else {
                printOut(QStringList{QStringLiteral("change"), LineField(c.field), LineField(c.group),
                                     LineField(c.read ? c.before : notRead), LineField(c.after)}
                             .join(QLatin1Char('\t')));
            }
        }
    }
    Line line{id, TUnitRound::resultWord(result), m_round->seconds(), m_round->backupPath(), m_round->savedPath(),
              m_round->detail()};
    // Only info with a Done result is reported as "read" and keeps the check digit.
    if (m_cl.action == TCommandLine::Action::Info && result == R::Done) {
        line.result = QStringLiteral("read");
    } else {
        line.identity.checkDigit.clear(); // reported by --info only
    }
    printOut(resultLine(line, m_cl.json));
    if (result == R::Interrupted) {
        finish(130);
        return;
    }
    // An interrupted round was handled above; every result outside this set ends with 1.
    const bool ok = result == R::Done || result == R::Verified || result == R::Written || result == R::DryRun;
    finish(ok ? 0 : 1);
}

// Each Ctrl+C escalates. For a station, the first stops after the current unit, the second
// interrupts the units, and the third aborts them and ends with 130. For a round, the first
// interrupts it, and any later one aborts it, prints an Interrupted line and ends. When nothing is
// running, the run ends with 130 at once.
void TBatchRun::interrupt() {
    m_interrupts += 1;
    if (m_station != nullptr && m_station->running()) {
        if (m_interrupts == 1) {
            printErr(text("txtCliStopping", "stopping after the current unit (Ctrl+C again interrupts it)"));
            m_station->stop();
        } else if (m_interrupts == 2) {
            printErr(text("txtCliInterrupting",
                          "interrupting: the command under way is finished, the unit leaves service mode "
                          "(Ctrl+C again ends at once)"));
            m_station->interruptUnits();
        } else {
            m_station->abortUnits();
            finish(130);
        }
        return;
    }
    if (m_round != nullptr && m_round->running()) {
        if (m_interrupts == 1) {
            printErr(text("txtCliInterrupting",
                          "interrupting: the command under way is finished, the unit leaves service mode "
                          "(Ctrl+C again ends at once)"));
            m_round->interrupt();
        } else {
            // At once: the disconnect request goes out, nothing waits for it.
            m_round->abort();
            // The guard keeps the Interrupted line from being printed twice once the run has
            // already finished.
            if (!m_finished) {
                printOut(resultLine({m_round->identity(), TUnitRound::resultWord(TUnitRound::Result::Interrupted),
                                     m_round->seconds(), m_round->backupPath(), m_round->savedPath(),
                                     m_round->detail()},
                                    m_cl.json));
                finish(130);
            }
        }
        return;
    }
    finish(130);
}

// Only the first call has any effect, so done is emitted at most once and later exit codes are
// ignored.
void TBatchRun::finish(int exitCode) {
    if (m_finished)
        return;
    m_finished = true;
    // Queued: the caller may still be inside the controller's handling.
    QTimer::singleShot(0, this, [this, exitCode] { emit done(exitCode); });
}
