#pragma once
// TProductionRun: many units from one template. For each unit: wait until a
// unit answers, identify it, read everything (the automatic backup), apply
// the template, write-all, read back, save <output>/<serial>.xml, add a row to
// <output>/production.csv, disconnect, and wait for the next unit. A unit
// already done in this run is noticed by its serial number and not
// programmed again unless the technician asks for it. The window's "Program
// several units" dialog and the command line's --production both run it.

#include "app/UnitRound.h"

#include <QObject>
#include <QSet>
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
    };
    // One row of production.csv.
    struct Record {
        QString when; // local date and time, "2026-12-16 14:03:07"
        TUnitRound::Identity identity;
        TUnitRound::Result result = TUnitRound::Result::Verified;
        QString detail;
        double seconds = 0;
        QString backup; // the automatic backup of the unit's read
        QString saved;  // <output>/<serial>.xml
    };
    struct Counts {
        int done = 0; // verified, or written when verify is off
        int failed = 0; // not written, verify failed, write refused, file refused, save failed
        int lost = 0;   // lost or interrupted: programmed when it comes back
        int total() const { return done + failed + lost; }
    };

    explicit TProductionRun(CUnitSession& session, QObject* parent = nullptr);

    // Checks the template and the output folder; false with the reason in
    // error() when the run cannot start.
    bool start(const Settings& settings);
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

    QString error() const { return m_error; }
    const Counts& counts() const { return m_counts; }
    QString csvPath() const;
    // The file name of a unit's configuration: its serial number, with
    // anything but letters, digits, '-' and '_' left out.
    static QString unitFileName(const TUnitRound::Identity& identity);
    // One CSV line (with its line end) of a record; the header line.
    static QString csvLine(const Record& record);
    static QString csvHeader();

signals:
    // Waiting for a unit; repeated: the unit on the line was done already.
    void waitingForUnit(bool sameUnitAgain, const QString& serial);
    void unitStarted(const TUnitRound::Identity& identity);
    void progress(const QString& text);
    void unitRecorded(const TProductionRun::Record& record);
    void finished();

private:
    void nextUnit();
    // Ends the run with the current unit, which ends as `how` ends it.
    void endUnit(void (TUnitRound::*how)());
    void onRoundFinished(TUnitRound::Result result);
    bool appendCsv(const Record& record);
    void finish();

    CUnitSession& m_session;
    TUnitRound* m_round = nullptr;
    QTimer* m_retry = nullptr;
    Settings m_settings;
    bool m_running = false;
    bool m_stopAsked = false;
    bool m_againAllowed = false;
    QString m_sameSerial;      // the unit last turned away
    QString m_announcedSerial; // the unit waitingForUnit last named
    QSet<QString> m_done;
    bool m_restoreLumoView = false; // the window was in the Lumo view when the run began
    Counts m_counts;
    QString m_error;
};
