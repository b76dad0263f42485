#pragma once
// TProductionStation: a production run on several adapters at once. Each port
// has its own session (its own connection, model and timer) and its own
// TProductionRun; they share one ledger: one production.csv with a port
// column, the serial numbers (a serial number on two ports is programmed
// once), the count over all ports. Nothing of one port reaches another: a
// unit pulled, silent or babbling on one port is that port's record, and a
// port that goes away ends that port's part only; it can be added back while
// the others go on.

#include "app/ProductionRun.h"
#include "session/HeadlessFront.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CUnitSession;

class TProductionStation : public QObject {
    Q_OBJECT
public:
    // base: the settings of every port's session (language, variant, baud,
    // sleeper); the port is set per port.
    explicit TProductionStation(const CHeadlessFront::Settings& base, QObject* parent = nullptr);
    ~TProductionStation() override;

    // A port served by a session made elsewhere (the command line's first
    // port); before start().
    void addSession(CUnitSession& session, const QString& port);
    // Checks the template, the output folder and every port (a port that
    // cannot be opened is named); starts every port. False with the reason
    // in error().
    bool start(const TProductionRun::Settings& settings, const QStringList& ports);
    // A port added to the running run, or one that ended (its adapter was
    // pulled) started again. False with the reason in error().
    bool addPort(const QString& port);
    // Every port ends after its current unit.
    void stop();
    // Every port's current unit ends after the command under way.
    void interruptUnits();
    // Every port's current unit ends at once.
    void abortUnits();
    // The unit on port index is programmed once more.
    void programAgain(int index);

    bool running() const;
    int portCount() const { return static_cast<int>(m_ports.size()); }
    QString portName(int index) const;
    TProductionRun* run(int index) const;
    CUnitSession* session(int index) const;
    TProductionLedger* ledger() const { return m_ledger; }
    // The counts of every port together.
    TProductionRun::Counts counts() const;
    QString error() const { return m_error; }

signals:
    void waitingForUnit(int port, bool sameUnitAgain, const QString& serial);
    void unitStarted(int port, const TUnitRound::Identity& identity);
    void progress(int port, const QString& text);
    void phaseChanged(int port, TUnitRound::Phase phase);
    void unitRecorded(int port, const TProductionRun::Record& record);
    // One port's part ended; error: why it ended early (empty: stopped or
    // the count reached).
    void portEnded(int port, const QString& error);
    // Every port has ended.
    void finished();

private:
    struct Port;
    int indexOf(const QString& port) const;
    Port& newPort(const QString& port, CUnitSession* session);
    bool startPort(int index);
    void portFinished(int index);

    CHeadlessFront::Settings m_base;
    TProductionRun::Settings m_settings;
    TProductionLedger* m_ledger = nullptr;
    std::vector<std::unique_ptr<Port>> m_ports;
    bool m_running = false;
    QString m_error;
};
