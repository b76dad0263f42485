#pragma once
// TProductionLedger: what the ports of one production run share. One
// production.csv (each row one write, under a lock, so rows of several ports
// and of several programs never interleave), the serial numbers programmed
// and being programmed (a serial number on two ports at once, or again later
// in the run, is a production fault), and the count of units done over all
// ports together.

#include "app/UnitRound.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

class TProductionLedger : public QObject {
    Q_OBJECT
public:
    // One row of production.csv.
    struct Record {
        QString when; // local date and time, "2026-12-16 14:03:07"
        TUnitRound::Identity identity;
        TUnitRound::Result result = TUnitRound::Result::Verified;
        QString detail;
        double seconds = 0;
        QString backup; // the automatic backup of the unit's read
        QString saved;  // <output>/<serial>.xml
        QString port;   // the adapter the unit was on
    };

    // count: units done (verified; written without verify) before the run
    // ends, over all ports; 0: until stopped.
    TProductionLedger(const QString& outputDir, int count, QObject* parent = nullptr);

    QString outputDir() const { return m_outputDir; }
    QString csvPath() const;

    // A unit identified on port: may it be programmed there now?
    // - Program: claimed for port until release().
    // - Wait: the unit last done on this port is still on it, or no unit may
    //   start because the units under way would reach the count.
    // - Duplicate: the serial number is under way on another port, or was done
    //   in this run before (elsewhere, or here before another unit), or the
    //   shared history says another station programmed it.
    // again: the technician chose to program this unit once more.
    TUnitRound::Admit admit(const QString& serial, const QString& port, bool again);
    // The unit's round on port ended; done: it counts as done (or failed: it
    // is not programmed again without being asked). Emits countReached once
    // the count is reached.
    void release(const QString& serial, const QString& port, bool done, bool counted);
    // The unit on port was turned away as a duplicate: it is not recorded
    // again while it stays there.
    void turnedAway(const QString& serial, const QString& port);

    // Appends the record as one row (the header first into a new file); false
    // when the file cannot be written.
    bool append(const Record& record);
    // One CSV line (with its line end); withPort: the port column at the end.
    static QString csvLine(const Record& record, bool withPort = true);
    static QString csvHeader(bool withPort = true);

    // The station and time (as shown) at which another station programmed the
    // serial number, when admit() turned it away for that.
    std::optional<std::pair<QString, QString>> programmedElsewhere(const QString& serial) const;
    // The port a serial number is programmed on now, else the one it ended on.
    QString portOf(const QString& serial) const;
    int done() const { return m_done; }
    bool countDone() const { return m_count > 0 && m_done >= m_count; }

signals:
    void countReached();

private:
    QString m_outputDir;
    int m_count = 0;
    int m_done = 0;
    // Serial number -> the port programming it now.
    QHash<QString, QString> m_underWay;
    // Serial numbers ended this run (done or failed, not lost), with the port.
    QHash<QString, QString> m_ended;
    // The unit each port ended last or turned away last: left on the adapter,
    // it is waited out rather than recorded again.
    QHash<QString, QString> m_lastOnPort;
    // Serial numbers another station programmed: its name and the time.
    QHash<QString, std::pair<QString, QString>> m_elsewhere;
};
