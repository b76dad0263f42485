#pragma once
// TBatchRun: the command-line twin of the window. It runs one action of the
// command line (--info, --read, --write, --production) on the window's own
// objects while the window stays hidden, prints progress on standard error
// and one result line per unit on standard output, and ends with the exit
// status: 0 everything done (and verified), 1 a unit refused, failed verify,
// was lost or did not answer, 2 a usage or port error.

#include "app/CommandLine.h"
#include "app/UnitRound.h"

#include <QObject>

#include <cstdio>

class TFormMain;
class TProductionRun;

class TBatchRun : public QObject {
    Q_OBJECT
public:
    TBatchRun(TFormMain& form, const TCommandLine& commandLine, std::FILE* out, std::FILE* err,
              QObject* parent = nullptr);

    // Starts the action; done() follows (also when it cannot start).
    void start();
    // Ctrl+C, SIGTERM: production ends after the current unit; the other
    // actions end at once (the unit is told to leave service mode).
    void interrupt();

    // The result line of a unit (standard output).
    static QString resultLine(const TUnitRound::Identity& identity, TUnitRound::Result result,
                              double seconds, const QString& detail);

signals:
    void done(int exitCode);

private:
    void finish(int exitCode);
    void roundFinished(TUnitRound::Result result);
    void progress(const QString& text);
    void printErr(const QString& text);
    void printOut(const QString& text);

    TFormMain& m_form;
    TCommandLine m_cl;
    std::FILE* m_out;
    std::FILE* m_err;
    TUnitRound* m_round = nullptr;
    TProductionRun* m_production = nullptr;
    QString m_lastProgress;
    bool m_finished = false;
    bool m_anyFailure = false;
};

// Whether path can be opened as a serial port; the reason when not.
bool canOpenPort(const QString& path, QString* reason);
