#include "app/UnitRound.h"
#include "app/UnitMain.h"
#include "app/WriteCheck.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "config/UnitBackups.h"
#include "connection/ChainProgress.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "connection/GroupTable.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

TUnitRound::TUnitRound(TFormMain& form, QObject* parent) : QObject(parent), m_form(form) {
    CConnection* conn = m_form.connection;
    // Queued: the round clicks and writes, which must not happen inside the
    // controller's own answer handling.
    connect(conn, &CConnection::answerDecoded, this, &TUnitRound::onAnswerDecoded, Qt::QueuedConnection);
    connect(conn, &CConnection::readAllEnded, this, &TUnitRound::onReadAllEnded, Qt::QueuedConnection);
    // Write-all is over once its read-back (when verify is on) is over.
    if (auto* check = m_form.findChild<CWriteCheck*>()) {
        connect(check, &CWriteCheck::checked, this,
                [this](bool writeComplete, CWriteCheck::Verify verify) {
                    onWriteChecked(writeComplete, static_cast<int>(verify));
                },
                Qt::QueuedConnection);
    }
    connect(conn, &CConnection::connectionEnded, this, &TUnitRound::onConnectionEnded, Qt::QueuedConnection);
    connect(conn, &CConnection::readBackEnded, this, &TUnitRound::onRestRead, Qt::QueuedConnection);
    connect(conn, &CConnection::answerTimedOut, this, [this](int id) {
        if (running())
            m_timedOut = id;
    });
    connect(m_form.ui.EditStatusBar, &QLineEdit::textChanged, this, [this](const QString& text) {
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
    m_step = Step::Connecting;
    QToolButton* startButton = m_form.ui.SpeedButtonStart;
    if (!startButton->isChecked()) {
        startButton->click();
    }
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
    CConnection* conn = m_form.connection;
    if ((m_step == Step::Reading || m_step == Step::ReadingRest || m_step == Step::Writing) &&
        conn->state() == Conn::Busy &&
        (conn->readAllStep() != 0 || conn->writeAllStepsLeft() != 0 || conn->readingBack())) {
        // The chain stops at the answer it waits for; its end (read-all,
        // write-all or the read-back) then closes the round. No read-back
        // is started after an interrupted write.
        m_form.ui.CheckBoxVerifyWrite->setChecked(false);
        conn->stopChainsAfterAnswer();
        return;
    }
    m_detail = interruptedDetail();
    close(Result::Interrupted);
}

QString TUnitRound::text(const char* key, const char* english) const {
    return m_form.programText(key, english);
}

QString TUnitRound::interruptedDetail() const {
    if (m_step != Step::Writing) {
        return text("txtCliInterruptedNothing", "interrupted before anything was written");
    }
    auto* check = m_form.findChild<CWriteCheck*>();
    const CChainProgress& progress = m_form.connection->progress();
    QStringList written;
    QStringList notWritten;
    if (check != nullptr) {
        for (int id : check->dueGroups()) {
            (progress.confirmed().contains(id) ? written : notWritten) << progress.groupName(id);
        }
    }
    const QString none = text("txtCliNone", "none");
    return text("txtCliInterrupted", "interrupted: written: %1; not written: %2")
        .arg(written.isEmpty() ? none : written.join(QStringLiteral(", ")),
             notWritten.isEmpty() ? none : notWritten.join(QStringLiteral(", ")));
}

QString TUnitRound::lostDetail() const {
    const QString port = m_form.ui.ComboBoxComPort->currentText();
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
        command = m_form.connection->progress().groupName(m_timedOut);
    }
    return text("txtCliLost", "the unit stopped answering: no answer to %1 within %2 s")
        .arg(command, QString::number(CConnection::kAnswerTimeoutTicks / 10.0, 'f', 1));
}

TUnitRound::Identity TUnitRound::readIdentity() const {
    const auto& ui = m_form.ui;
    const bool lumo = m_form.lumoView;
    Identity id;
    id.serial = (lumo ? ui.EditSerialNumberLumo : ui.EditSerialNumber)->text().trimmed();
    id.checkDigit = (lumo ? ui.EditIPEICsLumo : ui.EditIPEICs)->text().trimmed();
    id.firmware = (lumo ? ui.EditFirmwareLumo : ui.EditFirmware)->text().trimmed();
    id.featurePackage = ui.EditFeaturePack->text().trimmed();
    id.fullView = !lumo;
    return id;
}

QString TUnitRound::redStatus() const {
    return m_form.statusColour() == StatusColour::Red ? m_form.ui.EditStatusBar->text().trimmed() : QString();
}

void TUnitRound::onAnswerDecoded(int functionId) {
    if (m_step != Step::Connecting || functionId != conn::FnSerialNumber) {
        return;
    }
    const Identity identity = readIdentity();
    if (identity.serial.isEmpty()) {
        // Not a serial number: the unit is not identified (the connection
        // tries again); nothing of it is taken.
        return;
    }
    m_identity = identity;
    m_identified = true;
    m_step = Step::Reading;
    // The first answer of a unit starts its clock: the time spent waiting
    // for it to be plugged in is not the unit's.
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    if (m_job.accept && !m_job.accept(m_identity)) {
        close(Result::Skipped);
        return;
    }
    if (!m_fileSerial.empty() && !m_job.anyUnit) {
        // A configuration holds one unit's identity and subscription: on
        // another unit those are not written, so it is not that unit's
        // configuration. Refused before anything is read or written.
        if (auto* check = m_form.findChild<CWriteCheck*>()) {
            const QString warning = check->otherUnitWarning(m_fileSerial);
            if (!warning.isEmpty()) {
                m_detail = warning;
                close(Result::OtherUnit);
            }
        }
    }
}

void TUnitRound::onReadAllEnded(bool complete) {
    if (m_step != Step::Reading) {
        return;
    }
    // Firmware and feature package are known now.
    const QString serial = m_identity.serial;
    m_identity = readIdentity();
    if (m_identity.serial.isEmpty()) {
        m_identity.serial = serial;
    }
    if (auto* backups = m_form.findChild<CUnitBackups*>(); backups != nullptr && complete) {
        m_backupPath = backups->lastPath();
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
    m_step = Step::ReadingRest;
    if (rest.isEmpty() || !m_form.connection->readBack(rest)) {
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
    auto* files = m_form.findChild<CConfigFiles*>();
    if (files == nullptr || !QFileInfo(m_job.writePath).isFile() ||
        !files->loadFrom(m_job.writePath, m_job.asTemplate, true)) {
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
        if (auto* check = m_form.findChild<CWriteCheck*>()) {
            m_changes = check->changesFor(m_form.connection->pendingWrites()).changes;
        }
        close(Result::DryRun);
        return;
    }
    m_step = Step::Writing;
    // Unattended: the changes are not shown (the template is the
    // technician's choice), and the read-back follows the job, not the box
    // on the Port tab; both are given back when the round ends.
    m_savedAskChanges = m_form.askChanges;
    m_form.askChanges = [](const TChangesQuestion&) { return TChangesAnswer{true, true}; };
    m_savedVerify = m_form.ui.CheckBoxVerifyWrite->isChecked();
    m_form.ui.CheckBoxVerifyWrite->setChecked(m_job.verify);
    m_overridden = true;
    if (m_form.connection->state() != Conn::Ready) {
        // Write-all would not start: nothing can be written now.
        m_detail = redStatus();
        close(Result::WriteRefused);
        return;
    }
    m_form.connection->writeAllClick();
}

void TUnitRound::restoreWindow() {
    if (!m_overridden) {
        return;
    }
    m_overridden = false;
    m_form.askChanges = m_savedAskChanges;
    m_form.ui.CheckBoxVerifyWrite->setChecked(m_savedVerify);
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
    auto* check = m_form.findChild<CWriteCheck*>();
    if (check == nullptr) {
        return missing;
    }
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
        auto* files = m_form.findChild<CConfigFiles*>();
        const bool saved = !path.isEmpty() && files != nullptr && files->saveTo(path);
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
    m_step = Step::Closing;
    QToolButton* startButton = m_form.ui.SpeedButtonStart;
    if (m_form.connection->state() == Conn::Idle) {
        if (startButton->isChecked()) {
            startButton->click();
        }
        end(result);
        return;
    }
    if (startButton->isChecked()) {
        // The disconnect request; its answer (or time-out) ends the
        // connection, and with it the round.
        startButton->click();
    }
    if (m_form.connection->state() == Conn::Idle) {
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
        // Waiting for a unit: Start stays down and the next attempt follows.
        if (!m_job.waitForUnit) {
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
        if (const QString problem = m_form.connection->progress().problem(); !problem.isEmpty()) {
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
    restoreWindow();
    m_endMs = QDateTime::currentMSecsSinceEpoch();
    emit finished(result);
}
