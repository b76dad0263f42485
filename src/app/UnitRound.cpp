#include "app/UnitRound.h"
#include "app/UnitMain.h"
#include "app/WriteCheck.h"
#include "config/ConfigFiles.h"
#include "connection/ChainProgress.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"

#include <QDateTime>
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
    close(m_identified ? Result::UnitLost : Result::NoUnit);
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
    if (!complete) {
        m_detail = redStatus();
        close(Result::ReadFailed);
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
        !files->loadFrom(m_job.writePath, m_job.asTemplate)) {
        m_detail = redStatus();
        if (m_detail.isEmpty()) {
            m_detail = m_job.writePath;
        }
        close(Result::FileRefused);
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
    saveAndClose(outcome == CWriteCheck::Verify::Off ? Result::Written : Result::Verified);
}

void TUnitRound::saveAndClose(Result result) {
    if (m_job.savePath) {
        const QString path = m_job.savePath(m_identity);
        auto* files = m_form.findChild<CConfigFiles*>();
        if (!path.isEmpty() && (files == nullptr || !files->saveTo(path))) {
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
            m_detail = redStatus();
            close(Result::NoUnit);
        }
        return;
    case Step::Reading:
    case Step::Writing:
        m_detail = redStatus();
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
