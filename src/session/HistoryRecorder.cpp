/*
 * Turns what a session does to its unit into history entries: read-alls, writes and factory
 * resets. Each handler starts from entryOfUnit, so nothing is recorded while the model holds no
 * serial text. A single group's write is kept in groupWrite_ from its start to its end. A sent
 * reset is kept in resetKind_ until an answer, a time-out, a later reset or the connection's end
 * records it.
 */
#include "session/HistoryRecorder.h"

#include "config/ConfigFiles.h"
#include "config/UnitBackups.h"
#include "config/WriteCheck.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "history/UnitHistory.h"
#include "params/IdentificationGroup.h"
#include "session/UnitSession.h"

#include <QFile>

namespace {

// The earlier value is kept only for fields that were read, so an unread field's value before the
// write is recorded as empty.
QList<history::Change> changesOf(const TChangesQuestion& question) {
    QList<history::Change> list;
    for (const TWriteChange& c : question.changes)
        list << history::Change{c.group, c.field, c.read ? c.before : QString(), c.after};
    return list;
}

// 0 and 1 name the two partial resets; any other value, negative included, is recorded as
// complete.
QString resetKindName(int which) {
    switch (which) {
    case 0: return QStringLiteral("TAG");
    case 1: return QStringLiteral("parameters");
    default: return QStringLiteral("complete");
    }
}

} // namespace

CHistoryRecorder::CHistoryRecorder(CUnitSession& session, history::CUnitHistory& history, QObject* parent)
    : QObject(parent), session_(session), history_(history) {
    setObjectName(QStringLiteral("CHistoryRecorder"));
    CConnection& connection = session.connection();
    // Made after the backups: the read-all's backup is saved when this hears of it.
    connect(&connection, &CConnection::readAllEnded, this, &CHistoryRecorder::readAllEnded);
    connect(&session.writeCheck(), &CWriteCheck::checked, this, &CHistoryRecorder::writeChecked);
    connect(&connection, &CConnection::groupWriteStarted, this, &CHistoryRecorder::groupWriteStarted);
    connect(&connection, &CConnection::groupWriteEnded, this, &CHistoryRecorder::groupWriteEnded);
    // A second reset sent while one is unanswered first records the earlier one as unanswered, so
    // each sent reset gives exactly one entry.
    connect(&session.identification(), &CIdentificationGroup::factoryResetSent, this, [this](int which) {
        if (resetKind_ >= 0)
            resetEnded(resetKind_, QStringLiteral("no answer"));
        resetKind_ = which;
    });
    connect(&session.identification(), &CIdentificationGroup::factoryResetAnswered, this,
            [this](int which) { resetEnded(which, QStringLiteral("done")); });
    // Only a time-out of the factory-reset function closes a pending reset; time-outs of other
    // functions leave it waiting.
    connect(&connection, &CConnection::answerTimedOut, this, [this](int id) {
        if (id == conn::FnFactoryReset && resetKind_ >= 0)
            resetEnded(resetKind_, QStringLiteral("no answer"));
    });
    // The line ended with a write or a reset unanswered.
    connect(&connection, &CConnection::connectionEnded, this, [this] {
        if (writingGroup_ != 0)
            groupWriteEnded(writingGroup_, false);
        if (resetKind_ >= 0)
            resetEnded(resetKind_, QStringLiteral("no answer"));
    });
}

std::optional<history::Entry> CHistoryRecorder::entryOfUnit(const char* action) const {
    const CUnitSession::Identity id = session_.identity();
    // A serial that is not serial text gives no entry at all, so events of an unidentified unit go
    // unrecorded.
    if (!history::isSerialText(id.serial))
        return std::nullopt;
    history::Entry e;
    e.serial = id.serial;
    e.firmware = id.firmware;
    e.package = id.featurePackage;
    e.action = QString::fromLatin1(action);
    return e;
}

void CHistoryRecorder::readAllEnded(bool complete) {
    auto e = entryOfUnit(history::kRead);
    if (!e)
        return;
    CUnitBackups& backups = session_.backups();
    // The backup's path and bytes are attached only when the read-all completed and its backup was
    // saved with a path. A file that cannot be opened still records the path, with empty content.
    if (complete && backups.lastSucceeded() && !backups.lastPath().isEmpty()) {
        e->result = QStringLiteral("complete");
        e->file = backups.lastPath();
        QFile file(e->file);
        if (file.open(QIODevice::ReadOnly))
            e->content = file.readAll();
    } else {
        e->result = complete ? QStringLiteral("backup failed") : QStringLiteral("incomplete");
    }
    history_.record(*e);
}

void CHistoryRecorder::writeChecked(bool writeComplete, CWriteCheck::Verify verify) {
    auto e = entryOfUnit(history::kWrite);
    if (!e)
        return;
    const TChangesQuestion& question = session_.writeCheck().lastChanges();
    e->groups = question.groups.join(QStringLiteral(", "));
    e->changes = changesOf(question);
    // A write counts as verified only when it completed and the read-back was equal; every other
    // case records false.
    e->verified = writeComplete && verify == CWriteCheck::Verify::Equal;
    if (!writeComplete)
        e->result = QStringLiteral("incomplete");
    else if (verify == CWriteCheck::Verify::Equal)
        e->result = QStringLiteral("verified");
    else if (verify == CWriteCheck::Verify::Off)
        e->result = QStringLiteral("written");
    else if (verify == CWriteCheck::Verify::Different)
        e->result = QStringLiteral("verify failed");
    else
        e->result = QStringLiteral("not read back");
    // What the unit was given: the whole configuration as the session held it.
    e->content = QByteArray::fromStdString(session_.files().documentBytes());
    history_.record(*e);
}

void CHistoryRecorder::groupWriteStarted(int id) {
    // A start that arrives before the previous group's end records that earlier write as not
    // confirmed, so its entry is not lost.
    if (writingGroup_ != 0)
        groupWriteEnded(writingGroup_, false);
    auto e = entryOfUnit(history::kWrite);
    if (!e)
        return;
    // Changes are asked for this one group only. The configuration bytes are captured now, at the
    // start, as the session holds them.
    const TChangesQuestion question = session_.writeCheck().changesFor({id});
    e->groups = question.groups.join(QStringLiteral(", "));
    e->changes = changesOf(question);
    e->content = QByteArray::fromStdString(session_.files().documentBytes());
    groupWrite_ = *e;
    writingGroup_ = id;
}

void CHistoryRecorder::groupWriteEnded(int id, bool confirmed) {
    // Group 0 means no write is pending. An end for another group, or a second end, records
    // nothing, so the connection-end path cannot record a write twice.
    if (writingGroup_ == 0 || id != writingGroup_)
        return;
    writingGroup_ = 0;
    groupWrite_.result = confirmed ? QStringLiteral("written") : QStringLiteral("not confirmed");
    history_.record(groupWrite_);
    groupWrite_ = {};
}

void CHistoryRecorder::resetEnded(int which, const QString& result) {
    // Cleared before the identity check, so a reset of an unidentified unit is still closed and
    // later signals do not record it.
    resetKind_ = -1;
    auto e = entryOfUnit(history::kReset);
    if (!e)
        return;
    e->groups = resetKindName(which);
    e->result = result;
    history_.record(*e);
}
