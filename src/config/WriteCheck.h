#pragma once
// Write-all's two checks, both on the configuration-document values of the
// element table (what a Save writes):
//
// - Before write-all sends anything, the values that will change on the unit
//   (groups whose write is due): the value read from this unit, or "not
//   read", and the value to be written; whoever runs the session (the
//   window's dialog, or nobody when unattended) writes or cancels.
// - After write-all, every group the unit confirmed is read back through its
//   own reader (the read button's path) and the values the model then holds
//   are compared with those written. Turned off with setVerify(false) (the
//   window's box on the Port tab).
//
// What was read from the unit is kept per element: each success answer of a
// group's read (read-all, a read button, the read-back) records the values of
// the group's elements; a new connection (forgetUnit) forgets them.

#include "config/WriteChanges.h"
#include "config/ConfigDocument.h"

#include <QList>
#include <QObject>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CConfigFiles;
class CConnection;
class IUnitContext;

class CWriteCheck : public QObject {
    Q_OBJECT
public:
    CWriteCheck(IUnitContext& context, CConnection& connection, CConfigFiles& files, QObject* parent);

    // Asked before write-all sends anything, with the groups due: true lets
    // it go ahead (the window shows the changes: changesFor); none set:
    // write-all goes ahead.
    std::function<bool(const QList<int>& due)> confirmWrite;
    // The read-back after write-all (on by default).
    bool verify() const { return verify_; }
    void setVerify(bool on) { verify_ = on; }
    // Start changed: the next connection may be another unit, so what was
    // read and written is forgotten.
    void forgetUnit();

    // The question for the groups whose write is due (ids in write order).
    TChangesQuestion changesFor(const QList<int>& due) const;

    // What the unit of this connection holds in the element of row, as far
    // as this connection knows: the value last read from it, or the value
    // written by a write-all the unit confirmed while verify was off.
    std::optional<std::string> unitHolds(std::size_t row) const;
    // The serial number the unit of this connection gave when identified
    // (empty: not identified yet).
    const std::string& unitSerial() const { return unitSerial_; }
    // "This configuration was saved from unit A; the unit connected is B",
    // or empty when the serial number the window holds is the unit's.
    QString otherUnitWarning(const std::string& fileSerial) const;
    // The groups the last write-all set out to write, in write order.
    const QList<int>& dueGroups() const { return due_; }
    // The values the last write-all set out to change (taken as it started).
    const TChangesQuestion& lastChanges() const { return lastChanges_; }
    // An element's caption and a value of it as the technician sees them.
    QString caption(std::size_t row) const;
    QString shown(std::size_t row, const std::string& value) const;
    // The name of the group whose write sends the element of row, as the
    // changes before write-all name it (the current view's write, else the
    // full view's); empty for identity data, which no write sends.
    QString groupOf(std::size_t row) const;

    // Two values of an element are the same value: compared without the
    // blanks around them and without regard to letter case (a read value is
    // shown right-aligned or in upper case where a typed one may not be).
    static bool sameValue(const std::string& a, const std::string& b);

    // How the read-back after write-all ended.
    enum class Verify {
        Off,        // verify is turned off: nothing was read back
        Equal,      // every value read back equals the one written (or none was written)
        Different,  // the unit holds other values than written
        NotReadBack // a group could not be read back
    };

signals:
    // Write-all and its read-back are over; writeComplete: every group write-all
    // set out to write was confirmed.
    void checked(bool writeComplete, CWriteCheck::Verify verify);

private:
    using Values = std::array<std::string, config::kElementCount>;

    bool beforeWriteAll(const QList<int>& due);
    void groupRead(int id);
    void writeAllEnded(bool complete);
    void readBackEnded(bool complete);
    // Rows of the elements that the write of id sends in the current view.
    std::vector<std::size_t> rowsWrittenBy(int id) const;
    // The group whose read shows the element of row (0: none).
    int readerOf(std::size_t row) const;
    QString groupName(int id) const;
    void log(const QString& text);

    IUnitContext& context_;
    CConnection& connection_;
    CConfigFiles& files_;
    // The value last read from the unit of this connection (kept in the
    // unit model), or nothing.
    std::optional<std::string> readFromUnit(std::size_t row) const;
    // Taken as write-all starts: every value, and the rows each group writes.
    Values written_{};
    std::map<int, std::vector<std::size_t>> rowsOfWrite_;
    // The groups being verified (confirmed by the unit) and the rows compared.
    QList<int> verifying_;
    std::vector<std::size_t> verifyRows_;
    bool writeAllComplete_ = true;
    // Write-all with verify off: the values of the groups the unit confirmed.
    std::array<std::optional<std::string>, config::kElementCount> confirmedUnread_;
    QList<int> due_;
    TChangesQuestion lastChanges_;
    // The read-back running is this check's own.
    bool verifyReading_ = false;
    bool verify_ = true;
    std::string unitSerial_;
};
