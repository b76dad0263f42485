// Automatic backups of the units read. After every read-all that ran to its
// end, the configuration the window shows (the bytes a save would write at
// that moment) is stored as
//
//     $XDG_DATA_HOME/tarvo-programmer/backups/<serial>/<date>_<time>.xml
//
// with the crash-safe save, before any write or reset can be sent: the signal
// that ends read-all is handled before the next tick. <serial> is the unit's
// serial number with seven digits, as in the name a save proposes. A backup
// is never replaced or deleted: a second one within the same second gets
// "_2", "_3", ... before ".xml". A note says that the backup was saved (its
// path as the tip, the file in the debug log), or, as a fault, why it was
// not; the window shows it beside the status bar (app/BackupNoteView), and
// the status bar itself keeps the end of read-all.
#pragma once

#include <QObject>
#include <QString>

#include <ctime>
#include <string>
#include <string_view>

class CConfigFiles;
class CConnection;
class IConfigWindow;

namespace config {

// The name of a backup made at the local time `when`; number 1 is the plain
// name ("2026-12-16_23-30-05.xml"), number n > 1 has "_<n>" before ".xml".
std::string backupFileName(std::time_t when, int number);
// A name of that form split into its time stamp and number; false for any
// other name (files the technician put there are not backups).
bool parseBackupFileName(std::string_view name, std::string& stamp, int& number);
// True when backup name a was made before b (time stamp, then number).
bool backupMadeBefore(std::string_view a, std::string_view b);

} // namespace config

class CUnitBackups : public QObject {
    Q_OBJECT
public:
    // files: the window's configuration files (what a backup writes);
    // parent owns the object.
    CUnitBackups(IConfigWindow& form, CConnection& connection, CConfigFiles& files, QObject* parent);

    // The folder of one unit's backups (not created here).
    static QString unitFolder(int serialNumber);
    // The newest backup of the unit, empty when there is none.
    static QString lastBackup(int serialNumber);

    // Stores the backup of the unit the window shows now. Returns its path,
    // or an empty text when it could not be written (said in red).
    QString saveBackup();

    // The note of the last backup: its text, the path as a tip, whether it
    // tells a failure, whether it is shown (not after a new connection).
    const QString& note() const { return note_; }
    const QString& noteTip() const { return noteTip_; }
    bool noteTellsFailure() const { return noteFailed_; }
    bool noteShown() const { return noteShown_; }
    // A new connection: the note of the unit before goes.
    void clearNote();
    // The result of the last backup: false after a failure.
    bool lastSucceeded() const { return lastSucceeded_; }
    // The path of the last backup saved (empty: none yet).
    QString lastPath() const { return lastPath_; }

signals:
    void noteChanged();

private:
    void show(const QString& text, const QString& tip, bool failed);

    IConfigWindow& form_;
    CConfigFiles& files_;
    QString note_;
    QString noteTip_;
    bool noteFailed_ = false;
    bool noteShown_ = false;
    bool lastSucceeded_ = true;
    QString lastPath_;
};
