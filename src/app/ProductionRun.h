#pragma once
// TProductionRun: many units from one template. For each unit: wait until a
// unit answers, identify it, read everything (the automatic backup), apply
// the template, write-all, read back, save <output>/<serial>.xml, add a row to
// <output>/production.csv, disconnect, and wait for the next unit. A unit
// already done in this run is noticed by its serial number: left on the
// adapter it is waited out, and met again later (or on another port while it
// is programmed there) it is recorded as a duplicate serial number and not
// programmed, unless the technician asks for it. One run serves one port;
// the ports of a run with several share its ledger (the CSV, the serial
// numbers, the count). The window's "Program several units" dialog and the
// command line's --production both run it.

#include "app/ProductionLedger.h"
#include "app/UnitRound.h"

#include <QObject>
#include <QString>

class QTimer;

class TProductionRun : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString templatePath;
        QString outputDir;
        bool verify = true;
        int count = 0; // units done (verified; written without verify) before the run ends; 0: until stopped
        // The port's name in the records (empty: the session's port).
        QString port;
    };
    using Record = TProductionLedger::Record;
    struct Counts {
        int done = 0; // verified, or written when verify is off
        int failed = 0; // not written, verify failed, write refused, file refused, save failed, duplicate
        int lost = 0;   // lost or interrupted: programmed when it comes back
        int total() const { return done + failed + lost; }
    };

    explicit TProductionRun(CUnitSession& session, QObject* parent = nullptr);

    // Checks the template and the output folder; false with the reason in
    // error() when the run cannot start. ledger: what the ports of one run
    // share (its output folder and count hold; settings' are not used);
    // nullptr: the run keeps its own.
    bool start(const Settings& settings, TProductionLedger* ledger = nullptr);
    // Ends the run after the current unit (at once while waiting for one).
    void stop();
    // Ends the current unit after the command under way (it is recorded as
    // interrupted), and with it the run.
    void interruptUnit();
    // Ends the current unit at once, and with it the run.
    void abortUnit();
    // The unit now on the line was already done: program it once more.
    void programAgain();
    bool running() const { return m_running; }

    // Why the run could not start, or why it ended early (the port went
    // away); empty otherwise.
    QString error() const { return m_error; }
    const Counts& counts() const { return m_counts; }
    QString csvPath() const;
    QString port() const { return m_settings.port; }
    // The file name of a unit's configuration: its serial number, with
    // anything but letters, digits, '-' and '_' left out.
    static QString unitFileName(const TUnitRound::Identity& identity);

signals:
    // Waiting for a unit; repeated: the unit on the line was done already.
    void waitingForUnit(bool sameUnitAgain, const QString& serial);
    void unitStarted(const TUnitRound::Identity& identity);
    void progress(const QString& text);
    void phaseChanged(TUnitRound::Phase phase);
    void unitRecorded(const TProductionRun::Record& record);
    void finished();

private:
    // The row as an entry of the unit's history.
    void recordInHistory(const Record& record);
    void nextUnit();
    // Ends the run with the current unit, which ends as `how` ends it.
    void endUnit(void (TUnitRound::*how)());
    void onRoundFinished(TUnitRound::Result result);
    void finish();

    CUnitSession& m_session;
    TProductionLedger* m_ledger = nullptr;
    TProductionLedger* m_ownLedger = nullptr;
    TUnitRound* m_round = nullptr;
    QTimer* m_retry = nullptr;
    Settings m_settings;
    bool m_running = false;
    bool m_stopAsked = false;
    bool m_againAllowed = false;
    QString m_sameSerial;      // the unit last turned away
    QString m_announcedSerial; // the unit waitingForUnit last named
    QString m_duplicateOf;     // the port a duplicate serial number was met on first
    bool m_restoreLumoView = false; // the window was in the Lumo view when the run began
    Counts m_counts;
    QString m_error;
};
