#include "app/BatchRun.h"
#include "app/ProductionRun.h"
#include "app/UnitMain.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool canOpenPort(const QString& path, QString* reason) {
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: a port whose modem lines are down must not hang here.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    const bool isDevice = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
    ::close(fd);
    if (!isDevice && reason)
        *reason = QStringLiteral("%1: not a serial port (a character device)").arg(path);
    return isDevice;
}

TBatchRun::TBatchRun(TFormMain& form, const TCommandLine& commandLine, std::FILE* out, std::FILE* err,
                     QObject* parent)
    : QObject(parent), m_form(form), m_cl(commandLine), m_out(out), m_err(err) {}

void TBatchRun::printErr(const QString& text) {
    std::fprintf(m_err, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_err);
}

void TBatchRun::printOut(const QString& text) {
    std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_out);
}

QString TBatchRun::resultLine(const TUnitRound::Identity& identity, TUnitRound::Result result, double seconds,
                              const QString& detail) {
    QString line = QStringLiteral("%1\t%2\tfirmware=%3\tpackage=%4\tseconds=%5")
                       .arg(identity.serial.isEmpty() ? QStringLiteral("-") : identity.serial,
                            TUnitRound::resultWord(result), identity.firmware, identity.featurePackage,
                            QString::number(seconds, 'f', 1));
    if (!detail.isEmpty())
        line += QStringLiteral("\t") + detail;
    return line;
}

void TBatchRun::progress(const QString& text) {
    // The status bar counts the wait in 100 ms steps: one line per wait.
    static const QRegularExpression elapsed(QStringLiteral(":\\s*\\d+ ms$"));
    QString line = text;
    line.remove(elapsed);
    if (line != m_lastProgress)
        printErr(line);
    m_lastProgress = line;
}

void TBatchRun::start() {
    QString reason;
    if (!canOpenPort(m_cl.port, &reason)) {
        printErr(QStringLiteral("tarvo-programmer: cannot open the port %1").arg(reason));
        finish(2);
        return;
    }
    if (m_cl.action == TCommandLine::Action::Production) {
        m_production = new TProductionRun(m_form, this);
        connect(m_production, &TProductionRun::progress, this, &TBatchRun::progress);
        connect(m_production, &TProductionRun::waitingForUnit, this,
                [this](bool same, const QString& serial) {
                    printErr(same ? QStringLiteral("unit %1 is done already: waiting for the next unit").arg(serial)
                                  : QStringLiteral("waiting for a unit"));
                });
        connect(m_production, &TProductionRun::unitRecorded, this, [this](const TProductionRun::Record& r) {
            printOut(resultLine(r.identity, r.result, r.seconds, r.detail));
            if (r.result != TUnitRound::Result::Verified && r.result != TUnitRound::Result::Written)
                m_anyFailure = true;
        });
        connect(m_production, &TProductionRun::finished, this, [this] {
            const auto& c = m_production->counts();
            printErr(QStringLiteral("production ended: %1 done, %2 failed, %3 lost")
                         .arg(c.done)
                         .arg(c.failed)
                         .arg(c.lost));
            finish(m_anyFailure ? 1 : 0);
        });
        TProductionRun::Settings settings;
        settings.templatePath = m_cl.actionFile;
        settings.outputDir = m_cl.outputDir;
        settings.verify = m_cl.verify;
        settings.count = m_cl.count;
        if (!m_production->start(settings)) {
            printErr(QStringLiteral("tarvo-programmer: ") + m_production->error());
            finish(2);
        }
        return;
    }
    m_round = new TUnitRound(m_form, this);
    connect(m_round, &TUnitRound::progress, this, &TBatchRun::progress);
    connect(m_round, &TUnitRound::finished, this, &TBatchRun::roundFinished);
    TUnitRound::Job job;
    if (m_cl.action == TCommandLine::Action::Read) {
        const QString path = QFileInfo(m_cl.actionFile).absoluteFilePath();
        job.savePath = [path](const TUnitRound::Identity&) { return path; };
    } else if (m_cl.action == TCommandLine::Action::Write) {
        job.writePath = QFileInfo(m_cl.actionFile).absoluteFilePath();
        job.asTemplate = m_cl.asTemplate;
        job.verify = m_cl.verify;
    }
    m_round->start(job);
}

void TBatchRun::roundFinished(TUnitRound::Result result) {
    const TUnitRound::Identity id = m_round->identity();
    if (m_cl.action == TCommandLine::Action::Info && result == TUnitRound::Result::Done) {
        printOut(QStringLiteral("serial number: %1").arg(id.serial));
        printOut(QStringLiteral("check digit: %1").arg(id.checkDigit));
        printOut(QStringLiteral("firmware: %1").arg(id.firmware));
        printOut(QStringLiteral("feature package: %1").arg(id.featurePackage));
        printOut(QStringLiteral("view: %1").arg(id.fullView ? QStringLiteral("full (ADVANCED)")
                                                          : QStringLiteral("Quillon LUMO")));
        finish(0);
        return;
    }
    printOut(resultLine(id, result, m_round->seconds(), m_round->detail()));
    const bool ok = result == TUnitRound::Result::Done || result == TUnitRound::Result::Verified ||
                    result == TUnitRound::Result::Written;
    finish(ok ? 0 : 1);
}

void TBatchRun::interrupt() {
    if (m_production != nullptr && m_production->running()) {
        printErr(QStringLiteral("stopping after the current unit"));
        m_production->stop();
        return;
    }
    if (m_round != nullptr && m_round->running()) {
        m_round->abort();
        return;
    }
    finish(1);
}

void TBatchRun::finish(int exitCode) {
    if (m_finished)
        return;
    m_finished = true;
    // Queued: the caller may still be inside the controller's handling.
    QTimer::singleShot(0, this, [this, exitCode] { emit done(exitCode); });
}
