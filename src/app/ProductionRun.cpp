#include "app/ProductionRun.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "connection/ConnectionWindow.h"
#include "config/ConfigWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A pause between two looks at a unit that was turned away, so that a unit
// left on the adapter is not woken over and over.
constexpr int kSameUnitPauseMs = 2000;

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

TProductionRun::TProductionRun(CUnitSession& session, QObject* parent) : QObject(parent), m_session(session) {
    m_round = new TUnitRound(session, this);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &TProductionRun::nextUnit);
    connect(m_round, &TUnitRound::finished, this, &TProductionRun::onRoundFinished);
    connect(m_round, &TUnitRound::progress, this, &TProductionRun::progress);
}

QString TProductionRun::csvPath() const {
    return QDir(m_settings.outputDir).filePath(QStringLiteral("production.csv"));
}

QString TProductionRun::unitFileName(const TUnitRound::Identity& identity) {
    QString name;
    for (const QChar c : identity.serial) {
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') || c == QLatin1Char('_')) {
            name += c;
        }
    }
    if (name.isEmpty()) {
        name = QStringLiteral("unknown");
    }
    return name + QStringLiteral(".xml");
}

QString TProductionRun::csvHeader() {
    return QStringLiteral("date_time,serial_number,firmware,feature_package,result,seconds\n");
}

QString TProductionRun::csvLine(const Record& r) {
    return QStringList{csvField(r.when), csvField(r.identity.serial), csvField(r.identity.firmware),
                       csvField(r.identity.featurePackage), csvField(TUnitRound::resultWord(r.result)),
                       QString::number(r.seconds, 'f', 1)}
               .join(QLatin1Char(',')) +
           QLatin1Char('\n');
}

bool TProductionRun::start(const Settings& settings) {
    m_error.clear();
    if (m_running) {
        m_error = m_session.context().programText("txtProdRunning", "A production run is already under way.");
        return false;
    }
    const QFileInfo templ(settings.templatePath);
    if (!templ.isFile()) {
        m_error = m_session.context().programText("txtProdNoTemplate", "Template not found: %1").arg(settings.templatePath);
        return false;
    }
    const config::DocumentValues doc =
        config::readDocumentFile(QFile::encodeName(settings.templatePath).toStdString());
    if (doc.status != config::ReadStatus::Ok) {
        m_error = m_session.files().loadProblemText(doc, settings.templatePath).trimmed();
        return false;
    }
    if (settings.outputDir.isEmpty() || !QDir().mkpath(settings.outputDir)) {
        m_error = m_session.context().programText("txtProdNoOutput", "Output folder cannot be created: %1")
                      .arg(settings.outputDir);
        return false;
    }
    m_settings = settings;
    m_settings.templatePath = templ.absoluteFilePath();
    // Every value of the template that a unit can be given is written,
    // whatever the window shows: the run works in the full view and gives
    // the window its view back at the end.
    m_restoreLumoView = m_session.line().lumoView();
    if (m_restoreLumoView) {
        m_session.line().setLumoView(false);
    }
    m_running = true;
    m_stopAsked = false;
    m_againAllowed = false;
    m_sameSerial.clear();
    m_announcedSerial.clear();
    m_done.clear();
    m_counts = Counts();
    nextUnit();
    return true;
}

void TProductionRun::stop() {
    if (!m_running) {
        return;
    }
    m_stopAsked = true;
    if (m_retry->isActive()) {
        m_retry->stop();
        finish();
        return;
    }
    // Still waiting for a unit to answer: nothing of a unit is under way.
    if (m_round->running() && m_round->identity().serial.isEmpty()) {
        m_round->abort();
    }
}

void TProductionRun::interruptUnit() {
    endUnit(&TUnitRound::interrupt);
}

void TProductionRun::abortUnit() {
    endUnit(&TUnitRound::abort);
}

void TProductionRun::endUnit(void (TUnitRound::*how)()) {
    m_stopAsked = true;
    if (m_round->running()) {
        (m_round->*how)();
    } else {
        stop();
    }
}

void TProductionRun::programAgain() {
    m_againAllowed = true;
    if (m_retry->isActive()) {
        m_retry->stop();
        nextUnit();
    }
}

void TProductionRun::nextUnit() {
    if (!m_running) {
        return;
    }
    if (m_stopAsked || (m_settings.count > 0 && m_counts.done >= m_settings.count)) {
        finish();
        return;
    }
    if (m_sameSerial != m_announcedSerial || m_sameSerial.isEmpty()) {
        // Once per unit turned away, not on every look at it.
        emit waitingForUnit(!m_sameSerial.isEmpty(), m_sameSerial);
    }
    m_announcedSerial = m_sameSerial;
    TUnitRound::Job job;
    job.writePath = m_settings.templatePath;
    job.asTemplate = true;
    job.verify = m_settings.verify;
    job.waitForUnit = true;
    job.accept = [this](const TUnitRound::Identity& identity) {
        if (m_done.contains(identity.serial) && !m_againAllowed) {
            return false;
        }
        m_againAllowed = false;
        m_sameSerial.clear();
        emit unitStarted(identity);
        return true;
    };
    job.savePath = [this](const TUnitRound::Identity& identity) {
        return QDir(m_settings.outputDir).filePath(unitFileName(identity));
    };
    m_round->start(job);
}

void TProductionRun::onRoundFinished(TUnitRound::Result result) {
    const TUnitRound::Identity identity = m_round->identity();
    if (result == TUnitRound::Result::Skipped) {
        m_sameSerial = identity.serial;
        if (m_stopAsked) {
            finish();
        } else {
            m_retry->start(kSameUnitPauseMs);
        }
        return;
    }
    if (result == TUnitRound::Result::NoUnit ||
        (result == TUnitRound::Result::Interrupted && identity.serial.isEmpty())) {
        // Stopped while waiting: nothing to record.
        if (m_stopAsked) {
            finish();
        } else {
            m_retry->start(0);
        }
        return;
    }
    Record record;
    record.when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    record.identity = identity;
    record.result = result;
    record.detail = m_round->detail();
    record.seconds = m_round->seconds();
    record.backup = m_round->backupPath();
    record.saved = m_round->savedPath();
    switch (result) {
    case TUnitRound::Result::Verified:
    case TUnitRound::Result::Written:
        m_counts.done += 1;
        m_done.insert(identity.serial);
        break;
    case TUnitRound::Result::UnitLost:
    case TUnitRound::Result::ReadFailed:
        // Never counted as done: the unit is programmed when it comes back.
        record.result = TUnitRound::Result::UnitLost;
        m_counts.lost += 1;
        break;
    case TUnitRound::Result::Interrupted:
        m_counts.lost += 1;
        break;
    default:
        m_counts.failed += 1;
        m_done.insert(identity.serial);
        break;
    }
    if (!appendCsv(record)) {
        record.detail += QStringLiteral(" (%1 could not be written)").arg(csvPath());
    }
    emit unitRecorded(record);
    m_retry->start(0);
}

bool TProductionRun::appendCsv(const Record& record) {
    const QByteArray path = QFile::encodeName(csvPath());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        return false;
    }
    QByteArray bytes;
    if (::lseek(fd, 0, SEEK_END) == 0) {
        bytes += csvHeader().toUtf8();
    }
    bytes += csvLine(record).toUtf8();
    // One write per row: rows of an interrupted run are whole or absent.
    const ssize_t n = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    const bool ok = n == bytes.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void TProductionRun::finish() {
    if (!m_running) {
        return;
    }
    m_running = false;
    if (m_restoreLumoView) {
        m_restoreLumoView = false;
        m_session.line().setLumoView(true);
    }
    emit finished();
}
