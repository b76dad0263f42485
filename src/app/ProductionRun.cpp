/*
 * Drives one port's production run as a chain of unit rounds. start() checks the template and
 * output folder, binds a ledger (a shared one or its own) and calls nextUnit(), which starts a
 * round that waits for a unit and asks the ledger, through the job's accept callback, whether it
 * may be programmed. When the round finishes, onRoundFinished() sorts the result into the counts,
 * releases or turns away the serial number in the ledger, writes the CSV row and the history
 * entry, and arms the single-shot retry timer, whose timeout calls nextUnit() again. stop(), the
 * ledger's countReached and a lost port all end in finish().
 */
#include "app/ProductionRun.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "connection/ConnectionWindow.h"
#include "config/ConfigWindow.h"
#include "history/UnitHistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>


namespace {

// A pause between two looks at a unit that was turned away, so that a unit
// left on the adapter is not woken over and over.
constexpr int kSameUnitPauseMs = 2000;

} // namespace

// Each round ends by arming the single-shot retry timer once, and its timeout starts the next
// round; the round's progress and phase signals are passed on unchanged.
TProductionRun::TProductionRun(CUnitSession& session, QObject* parent) : QObject(parent), m_session(session) {
    m_round = new TUnitRound(session, this);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &TProductionRun::nextUnit);
    connect(m_round, &TUnitRound::finished, this, &TProductionRun::onRoundFinished);
    connect(m_round, &TUnitRound::progress, this, &TProductionRun::progress);
    connect(m_round, &TUnitRound::phaseChanged, this, &TProductionRun::phaseChanged);
}

// Before the first start() there is no ledger yet, so the path is built from the settings' output
// folder.
QString TProductionRun::csvPath() const {
    return m_ledger != nullptr ? m_ledger->csvPath() : QDir(m_settings.outputDir).filePath(QStringLiteral("production.csv"));
}


// Keeps only ASCII letters and digits, '-' and '_'; e.g. serial "AB 12/3" gives "AB123.xml", and a
// serial with none of these characters gives "unknown.xml".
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

bool TProductionRun::start(const Settings& given, TProductionLedger* ledger) {
    Settings settings = given;
    // With a shared ledger the folder is the ledger's and the count is zeroed, since the ledger
    // alone decides when the count is reached.
    if (ledger != nullptr) {
        settings.outputDir = ledger->outputDir();
        settings.count = 0;
    }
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
    // The template is read in full here so that a broken template is reported before any unit is
    // touched.
    const config::DocumentValues doc =
        config::readDocumentFile(QFile::encodeName(settings.templatePath).toStdString());
    if (doc.status != config::ReadStatus::Ok) {
        m_error = m_session.files().loadProblemText(doc, settings.templatePath).trimmed();
        return false;
    }
    // mkpath also succeeds when the folder exists already; an empty folder name is refused
    // outright.
    if (settings.outputDir.isEmpty() || !QDir().mkpath(settings.outputDir)) {
        m_error = m_session.context().programText("txtProdNoOutput", "Output folder cannot be created: %1")
                      .arg(settings.outputDir);
        return false;
    }
    m_settings = settings;
    // Stored absolute, so the rounds still find the template if the working directory changes.
    m_settings.templatePath = templ.absoluteFilePath();
    if (m_settings.port.isEmpty())
        m_settings.port = m_session.line().portName();
    // The previous ledger's countReached must no longer stop this run; only a ledger this run made
    // itself is deleted, never a shared one.
    if (m_ledger != nullptr)
        disconnect(m_ledger, nullptr, this, nullptr);
    delete m_ownLedger;
    m_ownLedger = nullptr;
    if (ledger == nullptr)
        ledger = m_ownLedger = new TProductionLedger(m_settings.outputDir, m_settings.count, this);
    m_ledger = ledger;
    // The count reached on any port ends every port after its unit.
    connect(m_ledger, &TProductionLedger::countReached, this, &TProductionRun::stop);
    // Every value of the template that a unit can be given is written,
    // whatever the window shows: the run works in the full view and gives
    // the window its view back at the end.
    m_restoreLumoView = m_session.line().lumoView();
    if (m_restoreLumoView) {
        m_session.line().setLumoView(false);
    }
    // Per-run state starts afresh; the counts here are this port's alone, the shared total lives
    // in the ledger.
    m_running = true;
    m_stopAsked = false;
    m_againAllowed = false;
    m_sameSerial.clear();
    m_announcedSerial.clear();
    m_counts = Counts();
    nextUnit();
    return true;
}

void TProductionRun::stop() {
    if (!m_running) {
        return;
    }
    // If the retry timer is pending, no round is running, so the run ends at once. Otherwise a
    // unit under way runs to its end and onRoundFinished(), seeing m_stopAsked, ends the run.
    m_stopAsked = true;
    if (m_retry->isActive()) {
        m_retry->stop();
        finish();
        return;
    }
    // Still waiting for a unit to answer: nothing of a unit is under way.
    if (m_round->running() && m_round->identity().serial.isEmpty()) {
        // Aborted, the round reports back through onRoundFinished(), which finishes because
        // m_stopAsked is set.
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
    // Set first, so whatever result the ended round reports, the following onRoundFinished() or
    // nextUnit() ends the run; with no round running it falls back to stop().
    m_stopAsked = true;
    if (m_round->running()) {
        (m_round->*how)();
    } else {
        stop();
    }
}

void TProductionRun::programAgain() {
    // The flag is used by the next admit(); during a turned-away unit's pause the pause is cut
    // short so the unit is looked at at once.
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
    // countDone() reads the shared ledger, so the count reached on another port ends this port
    // too.
    if (m_stopAsked || m_ledger->countDone()) {
        finish();
        return;
    }
    // Emitted on every wait for a fresh unit, but once per turned-away serial: e.g. unit X skipped
    // emits (true, X), and the next look two seconds later, with m_sameSerial still X, is silent.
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
    // Runs once the round has identified a unit. Program consumes the again flag and forgets the
    // turned-away serial; Duplicate keeps the port the ledger knows for the serial, for the
    // record's detail.
    job.accept = [this](const TUnitRound::Identity& identity) {
        const TUnitRound::Admit admit = m_ledger->admit(identity.serial, m_settings.port, m_againAllowed);
        if (admit == TUnitRound::Admit::Program) {
            m_againAllowed = false;
            m_sameSerial.clear();
            emit unitStarted(identity);
        } else if (admit == TUnitRound::Admit::Duplicate) {
            m_duplicateOf = m_ledger->portOf(identity.serial);
        }
        return admit;
    };
    job.savePath = [this](const TUnitRound::Identity& identity) {
        return QDir(m_settings.outputDir).filePath(unitFileName(identity));
    };
    m_round->start(job);
}

void TProductionRun::recordInHistory(const Record& record) {
    history::CUnitHistory* history = history::CUnitHistory::installed();
    // Nothing is recorded without an installed history or for text that isSerialText() rejects; if
    // the saved file cannot be opened, the entry goes in without file or content.
    if (!history || !history::isSerialText(record.identity.serial))
        return;
    history::Entry e;
    e.serial = record.identity.serial;
    e.firmware = record.identity.firmware;
    e.package = record.identity.featurePackage;
    e.action = QString::fromLatin1(history::kProduction);
    e.result = TUnitRound::resultWord(record.result);
    e.verified = record.result == TUnitRound::Result::Verified;
    e.detail = record.detail;
    // The unit's file as the run saved it after programming.
    if (!record.saved.isEmpty()) {
        QFile file(record.saved);
        if (file.open(QIODevice::ReadOnly)) {
            e.file = QFileInfo(record.saved).absoluteFilePath();
            e.content = file.readAll();
        }
    }
    history->record(e);
}

void TProductionRun::onRoundFinished(TUnitRound::Result result) {
    const TUnitRound::Identity identity = m_round->identity();
    // Not programmed and not recorded: the serial is remembered and looked at again after the
    // pause, unless a stop was asked.
    if (result == TUnitRound::Result::Skipped) {
        m_sameSerial = identity.serial;
        if (m_stopAsked) {
            finish();
        } else {
            m_retry->start(kSameUnitPauseMs);
        }
        return;
    }
    // No row is written: the run ends and error() gives the port and the round's detail.
    if (result == TUnitRound::Result::PortLost) {
        // The adapter went away: nothing on it will answer again.
        m_error = m_session.context()
                      .programText("txtProdPortLost", "Port %1 lost: %2")
                      .arg(m_settings.port, m_round->detail());
        finish();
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
    record.port = m_settings.port;
    bool turnedAway = false;
    // Released with done true, a unit is not programmed again unless asked; done false means it is
    // programmed again when it comes back. Only Verified and Written also count toward the count.
    switch (result) {
    case TUnitRound::Result::Verified:
    case TUnitRound::Result::Written:
        m_counts.done += 1;
        m_ledger->release(identity.serial, m_settings.port, true, true);
        break;
    case TUnitRound::Result::UnitLost:
    case TUnitRound::Result::ReadFailed:
        // Never counted as done: the unit is programmed when it comes back.
        record.result = TUnitRound::Result::UnitLost;
        m_counts.lost += 1;
        m_ledger->release(identity.serial, m_settings.port, false, false);
        break;
    // Recorded as interrupted, but released like a lost unit, so it is programmed when it comes
    // back.
    case TUnitRound::Result::Interrupted:
        m_counts.lost += 1;
        m_ledger->release(identity.serial, m_settings.port, false, false);
        break;
    case TUnitRound::Result::DuplicateSerial:
        // Nothing was written: the unit is recorded once and waited out.
        if (const auto there = m_ledger->programmedElsewhere(identity.serial))
            record.detail = m_session.context()
                                .programText("txtProdDuplicateElsewhere",
                                             "serial number %1 was programmed on station %2 at %3")
                                .arg(identity.serial, there->first, there->second);
        else
            record.detail = m_session.context()
                                .programText("txtProdDuplicate",
                                             "serial number %1 is programmed on %2 in this run already")
                                .arg(identity.serial, m_duplicateOf);
        m_counts.failed += 1;
        m_ledger->turnedAway(identity.serial, m_settings.port);
        turnedAway = true;
        break;
    // Any other failure is released as done but not counted: the count does not move, and the unit
    // needs programAgain() to be programmed once more.
    default:
        m_counts.failed += 1;
        m_ledger->release(identity.serial, m_settings.port, true, false);
        break;
    }
    // A row that cannot be written does not stop the run; the note only reaches the history and
    // unitRecorded.
    if (!m_ledger->append(record)) {
        record.detail += QStringLiteral(" (%1 could not be written)").arg(csvPath());
    }
    recordInHistory(record);
    emit unitRecorded(record);
    if (turnedAway) {
        m_sameSerial = identity.serial;
        m_announcedSerial = identity.serial; // recorded: not announced as turned away as well
        // With a stop asked the retry fires at once, and nextUnit() then ends the run.
        m_retry->start(m_stopAsked ? 0 : kSameUnitPauseMs);
        return;
    }
    // nextUnit() ends the run here if a stop was asked or the count is reached.
    m_retry->start(0);
}

void TProductionRun::finish() {
    // Guarded, since a stop and the retry timer can both reach here: finished is emitted once per
    // run.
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
