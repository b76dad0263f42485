#pragma once
// TBatchRun: the command-line twin of the window. It runs one action of the
// command line (--info, --read, --write, --production) on a session that no
// window shows (the window's own objects, without widgets), prints progress on standard error
// and one result line per unit on standard output, and ends with the exit
// status: 0 everything done (and verified), 1 a unit was not done as asked,
// 2 a usage, file or port error (found before anything is sent to the unit),
// 130 interrupted.
//
// Everything that can be checked without the unit is checked first: the file
// to write loads, the file or folder to save into can be created, the port
// is a serial port nobody else holds.

#include "app/CommandLine.h"
#include "app/UnitRound.h"
#include "session/HeadlessFront.h"

#include <QHash>

#include <QObject>

#include <cstdio>

class CUnitSession;
class TProductionStation;

class TBatchRun : public QObject {
    Q_OBJECT
public:
    TBatchRun(CUnitSession& session, const TCommandLine& commandLine, std::FILE* out, std::FILE* err,
              QObject* parent = nullptr);

    // The settings of the sessions --production makes for its further ports
    // (language, variant, baud); before start().
    void setSessionSettings(const CHeadlessFront::Settings& settings) { m_sessionSettings = settings; }
    // Starts the action; done() follows (also when it cannot start).
    void start();
    // Ctrl+C, SIGTERM. --production: the first ends the run after the
    // current unit, the second interrupts that unit, the third ends at once.
    // The other actions: the first lets the command under way be answered
    // and tells the unit to leave service mode; the second ends at once.
    void interrupt();

    // One unit's result: serial number, result, firmware, feature package,
    // seconds, backup file, saved file, detail, and (--production) the port;
    // tab-separated, or one JSON object.
    struct Line {
        TUnitRound::Identity identity;
        QString result;
        double seconds = 0;
        QString backup;
        QString saved;
        QString detail;
        QString port;
    };
    static QString resultLine(const Line& line, bool json);

signals:
    void done(int exitCode);

private:
    // The checks that need no unit; false (after the message) when one fails.
    bool checkFiles();
    void finish(int exitCode);
    void roundFinished(TUnitRound::Result result);
    void progress(const QString& text);
    void portProgress(int port, const QString& text);
    QString portPrefix(int port) const;
    void printErr(const QString& text);
    void printOut(const QString& text);
    QString text(const char* key, const char* english) const;
    void startProduction();

    CUnitSession& m_session;
    TCommandLine m_cl;
    std::FILE* m_out;
    std::FILE* m_err;
    TUnitRound* m_round = nullptr;
    TProductionStation* m_station = nullptr;
    CHeadlessFront::Settings m_sessionSettings;
    // The last progress line of each port (one line per wait).
    QHash<int, QString> m_lastProgress;
    bool m_finished = false;
    bool m_anyFailure = false;
    int m_interrupts = 0;
};

// A field of a tab-separated output line: tabs and line ends become one blank.
QString LineField(QString text);
// Whether path can be opened as a serial port; the reason when not.
bool canOpenPort(const QString& path, QString* reason);
// The adapters of the expected kind (of the 19200- or the 9600-baud mode)
// that are plugged in: their device paths, in the order the system lists them.
QStringList ExpectedAdapters(bool highBaud = true);
// --list-ports: the serial ports the window offers, the expected adapter
// first; returns the exit status.
int ListPorts(const TCommandLine& commandLine, std::FILE* out);
