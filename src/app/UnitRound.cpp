#include "app/UnitRound.h"
#include "config/WriteCheck.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "config/ConfigWindow.h"
#include "config/UnitBackups.h"
#include "connection/ChainProgress.h"
#include "connection/Connection.h"
#include "connection/ConnectionWindow.h"
#include "connection/FunctionIds.h"
#include "connection/GroupTable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

TUnitRound::TUnitRound(CUnitSession& session, QObject* parent) : QObject(parent), m_session(session) {
    CConnection* conn = &m_session.connection();
    // Queued: the round presses Start and writes, which must not happen
    // inside the controller's own answer handling.
    connect(conn, &CConnection::answerDecoded, this, &TUnitRound::onAnswerDecoded, Qt::QueuedConnection);
    connect(conn, &CConnection::readAllEnded, this, &TUnitRound::onReadAllEnded, Qt::QueuedConnection);
    // Write-all is over once its read-back (when verify is on) is over.
    connect(&m_session.writeCheck(), &CWriteCheck::checked, this,
            [this](bool writeComplete, CWriteCheck::Verify verify) {
                onWriteChecked(writeComplete, static_cast<int>(verify));
            },
            Qt::QueuedConnection);
    connect(conn, &CConnection::connectionEnded, this, &TUnitRound::onConnectionEnded, Qt::QueuedConnection);
    connect(conn, &CConnection::readBackEnded, this, &TUnitRound::onRestRead, Qt::QueuedConnection);
    connect(conn, &CConnection::answerTimedOut, this, [this](int id) {
        if (running())
            m_timedOut = id;
    });
    // The writes are over; the read-back of what was written follows.
    connect(conn, &CConnection::writeAllEnded, this, [this] {
        if (m_step == Step::Writing && m_job.verify)
            emit phaseChanged(Phase::Verifying);
    });
    connect(&m_session, &CUnitSession::statusShown, this, [this](const QString& text) {
        if (running() && !text.trimmed().isEmpty()) {
            emit progress(text.trimmed());
        }
    });
}

QString TUnitRound::resultWord(Result result) {
    switch (result) {
    case Result::Done: return QStringLiteral("read");
    case Result::Verified: return QStringLiteral("verified");
    case Result::Written: return QStringLiteral("written");
    case Result::VerifyFailed: return QStringLiteral("verify failed");
    case Result::WriteRefused: return QStringLiteral("write refused");
    case Result::UnitLost: return QStringLiteral("unit lost");
    case Result::NoUnit: return QStringLiteral("no unit");
    case Result::Skipped: return QStringLiteral("skipped");
    case Result::FileRefused: return QStringLiteral("file refused");
    case Result::ReadFailed: return QStringLiteral("read failed");
    case Result::SaveFailed: return QStringLiteral("save failed");
    case Result::DryRun: return QStringLiteral("dry run");
    case Result::NotWritten: return QStringLiteral("not written");
    case Result::OtherUnit: return QStringLiteral("other unit");
    case Result::Interrupted: return QStringLiteral("interrupted");
    case Result::DuplicateSerial: return QStringLiteral("duplicate serial");
    case Result::PortLost: return QStringLiteral("port lost");
    }
    return QString();
}

double TUnitRound::seconds() const {
    const qint64 end = m_endMs != 0 ? m_endMs : QDateTime::currentMSecsSinceEpoch();
    return m_startMs == 0 ? 0.0 : static_cast<double>(end - m_startMs) / 1000.0;
}

void TUnitRound::start(const Job& job) {
    m_job = job;
    m_identity = Identity();
    m_identified = false;
    m_detail.clear();
    m_result = Result::Done;
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_endMs = 0;
    m_interrupted = false;
    m_timedOut = 0;
    m_fileSerial.clear();
    m_fileValues.clear();
    m_backupPath.clear();
    m_savedPath.clear();
    m_changes.clear();
    if (!job.writePath.isEmpty() && !job.asTemplate) {
        // The unit a configuration was saved from, to be compared with the
        // unit on the line before anything is read or written.
        const config::DocumentValues doc = config::readDocumentFile(QFile::encodeName(job.writePath).toStdString());
        if (doc.status == config::ReadStatus::Ok && doc.values[0])
            m_fileSerial = *doc.values[0];
    }
    setStep(Step::Connecting);
    m_session.line().setStartDown(true);
}

void TUnitRound::abort() {
    if (!running()) {
        return;
    }
    m_interrupted = true;
    if (m_detail.isEmpty()) {
        m_detail = interruptedDetail();
    }
    close(Result::Interrupted);
}

void TUnitRound::interrupt() {
    if (!running() || m_step == Step::Closing) {
        return;
    }
    m_interrupted = true;
    CConnection* conn = &m_session.connection();
    if ((m_step == Step::Reading || m_step == Step::ReadingRest || m_step == Step::Writing) &&
        conn->state() == Conn::Busy &&
        (conn->readAllStep() != 0 || conn->writeAllStepsLeft() != 0 || conn->readingBack())) {
        // The chain stops at the answer it waits for; its end (read-all,
        // write-all or the read-back) then closes the round. No read-back
        // is started after an interrupted write.
        m_session.writeCheck().setVerify(false);
        conn->stopChainsAfterAnswer();
        return;
    }
    m_detail = interruptedDetail();
    close(Result::Interrupted);
}

QString TUnitRound::text(const char* key, const char* english) const {
    return m_session.context().programText(key, english);
}

QString TUnitRound::interruptedDetail() const {
    if (m_step != Step::Writing) {
        return text("txtCliInterruptedNothing", "interrupted before anything was written");
    }
    const CChainProgress& progress = m_session.connection().progress();
    QStringList written;
    QStringList notWritten;
    for (int id : m_session.writeCheck().dueGroups()) {
        (progress.confirmed().contains(id) ? written : notWritten) << progress.groupName(id);
    }
    const QString none = text("txtCliNone", "none");
    return text("txtCliInterrupted", "interrupted: written: %1; not written: %2")
        .arg(written.isEmpty() ? none : written.join(QStringLiteral(", ")),
             notWritten.isEmpty() ? none : notWritten.join(QStringLiteral(", ")));
}

QString TUnitRound::lostDetail() const {
    const QString port = m_session.line().portName();
    if (!m_identified) {
        if (m_timedOut == 0 && !redStatus().isEmpty()) {
            return redStatus(); // the port itself failed (its reason is shown)
        }
        return text("txtCliNoUnit", "no unit answered on %1 (is one plugged in and switched on?)").arg(port);
    }
    QString command;
    if (m_timedOut == conn::FnConnect || m_timedOut == conn::FnDisconnect || m_timedOut == 0) {
        command = text("txtCliTheCommand", "the command under way");
    } else {
        command = m_session.connection().progress().groupName(m_timedOut);
    }
    return text("txtCliLost", "the unit stopped answering: no answer to %1 within %2 s")
        .arg(command, QString::number(CConnection::kAnswerTimeoutTicks / 10.0, 'f', 1));
}

QString TUnitRound::redStatus() const {
    IConnectionWindow& line = m_session.line();
    return line.statusColour() == StatusColour::Red ? line.statusText().trimmed() : QString();
}

void TUnitRound::setStep(Step step) {
    m_step = step;
    switch (step) {
    case Step::Off: return;
    case Step::Connecting: emit phaseChanged(Phase::Waiting); return;
    case Step::Reading: emit phaseChanged(Phase::Reading); return;
    case Step::ReadingRest: return; // still reading
    case Step::Writing: emit phaseChanged(Phase::Writing); return;
    case Step::Closing: emit phaseChanged(Phase::Closing); return;
    }
}

void TUnitRound::onAnswerDecoded(int functionId) {
    if (m_step != Step::Connecting || functionId != conn::FnSerialNumber) {
        return;
    }
    const Identity identity = m_session.identity();
    if (identity.serial.isEmpty()) {
        // Not a serial number: the unit is not identified (the connection
        // tries again); nothing of it is taken.
        return;
    }
    m_identity = identity;
    m_identified = true;
    setStep(Step::Reading);
    // The first answer of a unit starts its clock: the time spent waiting
    // for it to be plugged in is not the unit's.
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    if (m_job.accept) {
        switch (m_job.accept(m_identity)) {
        case Admit::Program:
            break;
        case Admit::Wait:
            close(Result::Skipped);
            return;
        case Admit::Duplicate:
            close(Result::DuplicateSerial);
            return;
        }
    }
    if (!m_fileSerial.empty() && !m_job.anyUnit) {
        // A configuration holds one unit's identity and subscription: on
        // another unit those are not written, so it is not that unit's
        // configuration. Refused before anything is read or written.
        const QString warning = m_session.writeCheck().otherUnitWarning(m_fileSerial);
        if (!warning.isEmpty()) {
            m_detail = warning;
            close(Result::OtherUnit);
        }
    }
}

void TUnitRound::onReadAllEnded(bool complete) {
    if (m_step != Step::Reading) {
        return;
    }
    // Firmware and feature package are known now.
    const QString serial = m_identity.serial;
    m_identity = m_session.identity();
    if (m_identity.serial.isEmpty()) {
        m_identity.serial = serial;
    }
    if (complete) {
        m_backupPath = m_session.backups().lastPath();
    }
    if (m_interrupted) {
        m_detail = interruptedDetail();
        close(Result::Interrupted);
        return;
    }
    if (!complete) {
        m_detail = redStatus();
        close(Result::ReadFailed);
        return;
    }
    QList<int> rest;
    std::size_t count = 0;
    const conn::GroupRow* groups = conn::groupTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!groups[i].readAll) {
            rest << groups[i].id;
        }
    }
    setStep(Step::ReadingRest);
    if (rest.isEmpty() || !m_session.connection().readBack(rest)) {
        afterReading();
    }
}

void TUnitRound::onRestRead() {
    if (m_step != Step::ReadingRest) {
        return;
    }
    // A group the unit does not give stays unknown: a file value for it is
    // then reported as not on the unit.
    afterReading();
}

void TUnitRound::afterReading() {
    if (m_interrupted) {
        m_detail = interruptedDetail();
        close(Result::Interrupted);
        return;
    }
    if (m_job.writePath.isEmpty()) {
        saveAndClose(Result::Done);
        return;
    }
    writeNow();
}

void TUnitRound::writeNow() {
    CConfigFiles* files = &m_session.files();
    if (!QFileInfo(m_job.writePath).isFile() || !files->loadFrom(m_job.writePath, m_job.asTemplate, true)) {
        m_detail = redStatus();
        if (m_detail.isEmpty()) {
            m_detail = m_job.writePath;
        }
        close(Result::FileRefused);
        return;
    }
    // What the file gives the unit: every value it carries (of those the
    // load takes) that a unit can be given, as the window holds it now.
    {
        const config::DocumentValues doc =
            config::readDocumentFile(QFile::encodeName(m_job.writePath).toStdString());
        const auto values = files->currentValues();
        const auto& table = config::elementTable();
        for (std::size_t row = 0; row < table.size(); ++row) {
            if (table[row].fullWriteButton == nullptr || !doc.values[row] ||
                (m_job.asTemplate && !table[row].inTemplate) || config::holdsNoValue(row, *doc.values[row])) {
                continue;
            }
            m_fileValues.emplace_back(row, values[row]);
        }
    }
    if (m_job.dryRun) {
        m_changes = m_session.writeCheck().changesFor(m_session.connection().pendingWrites()).changes;
        close(Result::DryRun);
        return;
    }
    setStep(Step::Writing);
    // Unattended: the changes are not shown (the template is the
    // technician's choice), and the read-back follows the job, not the
    // session's setting; both are given back when the round ends.
    CWriteCheck& check = m_session.writeCheck();
    m_savedConfirmWrite = check.confirmWrite;
    check.confirmWrite = nullptr;
    m_savedVerify = check.verify();
    check.setVerify(m_job.verify);
    m_overridden = true;
    if (m_session.connection().state() != Conn::Ready) {
        // Write-all would not start: nothing can be written now.
        m_detail = redStatus();
        close(Result::WriteRefused);
        return;
    }
    m_session.connection().writeAllClick();
}

void TUnitRound::restoreSession() {
    if (!m_overridden) {
        return;
    }
    m_overridden = false;
    CWriteCheck& check = m_session.writeCheck();
    check.confirmWrite = m_savedConfirmWrite;
    check.setVerify(m_savedVerify);
}

void TUnitRound::onWriteChecked(bool writeComplete, int verify) {
    if (m_step != Step::Writing) {
        return;
    }
    const auto outcome = static_cast<CWriteCheck::Verify>(verify);
    if (m_interrupted) {
        m_detail = interruptedDetail();
        close(Result::Interrupted);
        return;
    }
    if (!writeComplete) {
        m_detail = redStatus();
        saveAndClose(Result::WriteRefused);
        return;
    }
    if (outcome == CWriteCheck::Verify::Different || outcome == CWriteCheck::Verify::NotReadBack) {
        m_detail = redStatus();
        saveAndClose(Result::VerifyFailed);
        return;
    }
    // Green only when the unit holds every value of the file: a value no
    // group wrote (for whatever reason) is named.
    const QStringList missing = valuesNotOnUnit();
    if (!missing.isEmpty()) {
        m_detail = text("txtCliNotWritten", "not on the unit: %1").arg(missing.join(QStringLiteral("; ")));
        saveAndClose(Result::NotWritten);
        return;
    }
    saveAndClose(outcome == CWriteCheck::Verify::Off ? Result::Written : Result::Verified);
}

QStringList TUnitRound::valuesNotOnUnit() const {
    QStringList missing;
    const CWriteCheck* check = &m_session.writeCheck();
    for (const auto& [row, value] : m_fileValues) {
        const std::optional<std::string> held = check->unitHolds(row);
        if (held && CWriteCheck::sameValue(*held, value)) {
            continue;
        }
        const QString caption = check->caption(row);
        missing << (held ? text("txtCliHeldInstead", "%1 (file %2, unit %3)")
                               .arg(caption, check->shown(row, value), check->shown(row, *held))
                         : text("txtCliNotHeld", "%1 (file %2, not read from the unit)")
                               .arg(caption, check->shown(row, value)));
    }
    return missing;
}

void TUnitRound::saveAndClose(Result result) {
    if (m_job.savePath) {
        const QString path = m_job.savePath(m_identity);
        const bool saved = !path.isEmpty() && m_session.files().saveTo(path);
        if (saved) {
            m_savedPath = path;
        }
        if (!path.isEmpty() && !saved) {
            if (m_detail.isEmpty()) {
                m_detail = redStatus();
            }
            // A unit that was written keeps its result; the missing file is
            // in the detail.
            if (result == Result::Done) {
                result = Result::SaveFailed;
            }
        }
    }
    close(result);
}

void TUnitRound::close(Result result) {
    m_result = result;
    setStep(Step::Closing);
    CConnection& conn = m_session.connection();
    if (conn.state() == Conn::Idle) {
        m_session.line().setStartDown(false);
        end(result);
        return;
    }
    // The disconnect request; its answer (or time-out) ends the connection,
    // and with it the round.
    m_session.line().setStartDown(false);
    if (conn.state() == Conn::Idle) {
        end(result);
    }
}

void TUnitRound::onConnectionEnded() {
    switch (m_step) {
    case Step::Off:
        return;
    case Step::Closing:
        end(m_result);
        return;
    case Step::Connecting:
        // Waiting for a unit: Start stays down and the next attempt follows,
        // unless the port itself failed (the controller released Start with
        // the reason): then nothing on it will ever answer.
        if (m_job.waitForUnit && !m_session.line().startDown()) {
            m_detail = redStatus();
            close(Result::PortLost);
        } else if (!m_job.waitForUnit) {
            m_detail = lostDetail();
            close(Result::NoUnit);
        }
        return;
    case Step::Reading:
    case Step::ReadingRest:
    case Step::Writing:
        if (m_interrupted) {
            m_detail = interruptedDetail() + QStringLiteral("; ") + lostDetail();
            close(Result::Interrupted);
            return;
        }
        m_detail = lostDetail();
        if (const QString problem = m_session.connection().progress().problem(); !problem.isEmpty()) {
            m_detail += QStringLiteral("; ") + problem;
        }
        close(Result::UnitLost);
        return;
    }
}

void TUnitRound::end(Result result) {
    if (m_step == Step::Off) {
        return;
    }
    m_step = Step::Off;
    restoreSession();
    m_endMs = QDateTime::currentMSecsSinceEpoch();
    emit finished(result);
}
