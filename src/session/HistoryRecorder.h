#pragma once
// CHistoryRecorder: what a session does to its unit, as entries of the
// installation's history: every read-all (with its backup file), every write
// (write-all or one group's write button: the values changed, the result,
// verified or not) and every factory reset.

#include "config/WriteCheck.h"
#include "history/HistoryEntry.h"

#include <QObject>

#include <optional>

class CUnitSession;
namespace history {
class CUnitHistory;
}

class CHistoryRecorder : public QObject {
    Q_OBJECT
public:
    CHistoryRecorder(CUnitSession& session, history::CUnitHistory& history, QObject* parent);

private:
    // An entry of the unit the session shows; nothing when no unit is identified.
    std::optional<history::Entry> entryOfUnit(const char* action) const;
    void readAllEnded(bool complete);
    void writeChecked(bool writeComplete, CWriteCheck::Verify verify);
    void groupWriteStarted(int id);
    void groupWriteEnded(int id, bool confirmed);
    void resetEnded(int which, const QString& result);

    CUnitSession& session_;
    history::CUnitHistory& history_;
    // One group's write under way: its group and the values it changes.
    int writingGroup_ = 0;
    history::Entry groupWrite_;
    int resetKind_ = -1; // a reset sent and not answered yet
};
