#pragma once
// One entry of a unit's history: something done to a unit (read, written,
// reset, programmed in production), when, where, by whom, with what result,
// and the configuration file it left.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace history {

// What was done.
inline constexpr char kRead[] = "read";             // read-all (the automatic backup)
inline constexpr char kWrite[] = "write";           // write-all or one group's write
inline constexpr char kReset[] = "reset";           // a factory reset
inline constexpr char kProduction[] = "production"; // a production run's row

// One value that a write changed.
struct Change {
    QString group;
    QString field;
    QString before; // empty when the group was not read from the unit
    QString after;
};

struct Entry {
    QString uid;    // unique over every station: the same entry is stored once
    QDateTime time; // UTC
    QString serial; // the twelve digits the window shows
    QString firmware;
    QString package;
    QString station; // host name (or the station name set)
    QString user;
    QString action; // kRead, kWrite, kReset, kProduction
    QString result; // "complete", "verified", "written", ... (see README)
    bool verified = false;
    QString file;   // the file's path on the station that made it (may be empty)
    QString groups; // a write: the groups written, ", " between them; a reset: its kind
    QString detail; // what else the technician should know (a production row's detail)
    QByteArray content; // the file's bytes (only when asked for, or when recording)
    bool hasContent = false;
    QList<Change> changes; // a write: every value changed
};

// The time as the history shows it: local time, "2026-12-17 14:03:07".
QString shownTime(const QDateTime& utc);
// A time typed by a technician ("2026-12-17 14:03:07", "2026-12-17T14:03",
// "2026-12-17"), local time unless it ends with "Z"; invalid when it is none.
QDateTime parseTime(const QString& text);
// "002910074565": twelve digits, blanks around them allowed.
bool isSerialText(const QString& text);

} // namespace history
