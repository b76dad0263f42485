#pragma once
// TUnitRound: one unit from connect to disconnect, on a session (the
// window's, or one that no window shows), as a technician would do it: Start
// (the connect reads everything), then optionally a file loaded and written
// with write-all (and read back when verify is on), optionally the unit's
// configuration saved, then Start released. The command line and the
// production run are built on it, so every write goes the one way the
// window's buttons go.

#include "config/WriteChanges.h"
#include "session/UnitSession.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TUnitRound : public QObject {
    Q_OBJECT
public:
    // How a round ended, from the best to the worst for the unit.
    enum class Result {
        Done,         // read (and saved) without writing
        Verified,     // written, and every value of the file read back equal
        Written,      // written and confirmed, not read back (verify off)
        DryRun,       // the changes were listed, nothing was written
        NotWritten,   // a value of the file is not on the unit (not written)
        VerifyFailed, // written, but the unit answers other values
        WriteRefused, // the unit refused a group, or a value did not fit
        UnitLost,     // the unit stopped answering after it was identified
        NoUnit,       // no unit answered (only when not waiting for one)
        Skipped,      // the unit was identified and not wanted (already done)
        FileRefused,  // the file to write could not be loaded
        ReadFailed,   // read-all did not complete
        SaveFailed,   // the unit's configuration could not be saved
        OtherUnit,    // the configuration was saved from another unit
        Interrupted,  // Ctrl+C: stopped after the command under way
        DuplicateSerial, // a unit with this serial number was programmed (or is being programmed) already
        PortLost,     // the port went away (adapter pulled) while waiting for a unit
    };
    // Where a round is, as a technician watching a row of a production run
    // sees it.
    enum class Phase { Waiting, Reading, Writing, Verifying, Closing };
    // What a production run does with the unit identified on the line.
    enum class Admit {
        Program,   // read and program it
        Wait,      // not now: the round ends as Skipped, nothing recorded
        Duplicate, // not at all: the round ends as DuplicateSerial
    };
    // What the technician sees of a unit: the serial number as shown (e.g.
    // "0012312345"), its check digit, the firmware (e.g. "F6.04.17"), the
    // feature package (hexadecimal, e.g. "F0FF"), and whether the full view
    // was in use.
    using Identity = CUnitSession::Identity;
    struct Job {
        // Load this file (as template or configuration) and write-all it.
        QString writePath;
        bool asTemplate = false;
        bool verify = true;
        // Save the unit's configuration after the round; empty: no save.
        // Called with the identity once it is known.
        std::function<QString(const Identity&)> savePath;
        // Called once the serial number is known (before anything is
        // written); anything but Program ends the round at once.
        std::function<Admit(const Identity&)> accept;
        // Wait for a unit as long as it takes (production); otherwise a
        // connect that fails once ends the round as NoUnit.
        bool waitForUnit = false;
        // A configuration saved from another unit is written all the same.
        bool anyUnit = false;
        // Load the file and list the changes; write nothing.
        bool dryRun = false;
    };

    explicit TUnitRound(CUnitSession& session, QObject* parent = nullptr);

    // Starts the round (presses Start when it is up). finished() follows.
    void start(const Job& job);
    // Ends a running round at once: Start released, finished(Interrupted)
    // follows.
    void abort();
    // Ends a running round after the command under way has its answer: the
    // chain stops there, the unit is told to leave service mode, and
    // finished(Interrupted) follows with the groups written and not written
    // in the detail.
    void interrupt();
    bool running() const { return m_step != Step::Off; }

    Identity identity() const { return m_identity; }
    // What went wrong, in the window's language (the red status of the end).
    QString detail() const { return m_detail; }
    // Seconds from the unit's first answer to the end of the round.
    double seconds() const;
    // The automatic backup of this round's read (empty: none made).
    QString backupPath() const { return m_backupPath; }
    // The unit's configuration saved by this round (empty: none).
    QString savedPath() const { return m_savedPath; }
    // --dry-run: the values that would change on the unit.
    QList<TWriteChange> changes() const { return m_changes; }

    static QString resultWord(Result result);

signals:
    // A line of progress (the status bar's texts as they change).
    void progress(const QString& text);
    void phaseChanged(TUnitRound::Phase phase);
    void finished(TUnitRound::Result result);

private:
    // ReadingRest: the groups read-all leaves out (the PC number), so that
    // what is saved and compared is every group of the unit.
    enum class Step { Off, Connecting, Reading, ReadingRest, Writing, Closing };

    void setStep(Step step);
    void onAnswerDecoded(int functionId);
    void onReadAllEnded(bool complete);
    void onRestRead();
    void afterReading();
    // verify: a CWriteCheck::Verify.
    void onWriteChecked(bool writeComplete, int verify);
    void restoreSession();
    void onConnectionEnded();
    void writeNow();
    void saveAndClose(Result result);
    void close(Result result);
    void end(Result result);
    QString redStatus() const;
    QString text(const char* key, const char* english) const;
    // The values of the file the unit does not hold now, by caption.
    QStringList valuesNotOnUnit() const;
    QString interruptedDetail() const;
    QString lostDetail() const;

    CUnitSession& m_session;
    Job m_job;
    Step m_step = Step::Off;
    Identity m_identity;
    bool m_identified = false;
    Result m_result = Result::Done;
    QString m_detail;
    // The session's own choices while the round overrides them.
    std::function<bool(const QList<int>&)> m_savedConfirmWrite;
    bool m_savedVerify = true;
    bool m_overridden = false;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    bool m_interrupted = false;
    // The command the unit did not answer in time (0: none).
    int m_timedOut = 0;
    // The serial number the file to write was saved from (configurations).
    std::string m_fileSerial;
    // After loading the file: the values it set, for the rows it carries
    // that a unit can be given.
    std::vector<std::pair<std::size_t, std::string>> m_fileValues;
    QString m_backupPath;
    QString m_savedPath;
    QList<TWriteChange> m_changes;
};
