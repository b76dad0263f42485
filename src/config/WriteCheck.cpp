/*
 * Hooks into the connection so write-all is checked on both sides: the constructor installs
 * beforeWriteAll as the connection's pre-write callback and follows its group reads, the end of
 * write-all and the end of a read-back. Before anything is sent, changesFor compares the values
 * read from the unit, kept in the unit model, with the window's current values, and beforeWriteAll
 * takes a snapshot of every value and of the rows each due group writes. After write-all, with
 * verify on, the rows of the confirmed groups are read back through their reader groups and
 * compared with the snapshot in readBackEnded. With verify off, the written values are kept in
 * confirmedUnread_ so unitHolds still knows them. Each path ends by emitting checked.
 */
#include "config/WriteCheck.h"

#include "app/DebugLog.h"
#include "config/ConfigFiles.h"
#include "connection/ChainProgress.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "connection/GroupTable.h"
#include "model/UnitModel.h"
#include "params/UnitContext.h"

#include <algorithm>
#include <cctype>

using config::elementTable;

namespace {

// The serial number's row of the element table.
constexpr std::size_t kSerialRow = 0;

// Strips white space at both ends, for example "  12 " gives "12" and all blanks give an empty
// string; the cast to unsigned char keeps std::isspace defined for bytes above 127.
std::string trimmed(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Uses the same local 8-bit encoding that log uses to turn text back into bytes.
QString local(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CWriteCheck::CWriteCheck(IUnitContext& context, CConnection& connection, CConfigFiles& files, QObject* parent)
    : QObject(parent), context_(context), connection_(connection), files_(files) {
    setObjectName(QStringLiteral("CWriteCheck"));
    // The connection asks this callback before write-all sends anything, and a false result keeps
    // it from sending.
    connection.beforeWriteAll = [this](const QList<int>& due) { return beforeWriteAll(due); };
    connect(&connection, &CConnection::groupRead, this, &CWriteCheck::groupRead);
    connect(&connection, &CConnection::writeAllEnded, this, &CWriteCheck::writeAllEnded);
    connect(&connection, &CConnection::readBackEnded, this, &CWriteCheck::readBackEnded);
    // The unit's own serial number, before a configuration loaded into the
    // window can replace the one shown.
    connect(&connection, &CConnection::answerDecoded, this, [this](int id) {
        // Row 0 holds the serial just decoded; it is trimmed so that a padded answer compares
        // equal to a typed serial.
        if (id == conn::FnSerialNumber)
            unitSerial_ = trimmed(files_.currentValues()[kSerialRow]);
    });
}

// After this, otherUnitWarning stays empty and unitHolds knows nothing until the next unit is
// identified and read.
void CWriteCheck::forgetUnit() {
    files_.unitModel().forgetUnit();
    confirmedUnread_.fill(std::nullopt);
    due_.clear();
    unitSerial_.clear();
}

// A monostate value means the row was never read from this unit; any other value is turned into
// its document text.
std::optional<std::string> CWriteCheck::readFromUnit(std::size_t row) const {
    const model::Value& v = files_.unitModel().readValue(row);
    if (std::holds_alternative<std::monostate>(v))
        return std::nullopt;
    return model::documentText(v);
}

// A row out of range gives nothing; a value confirmed by a write-all with verify off takes
// precedence, and groupRead drops it so a later read takes over.
std::optional<std::string> CWriteCheck::unitHolds(std::size_t row) const {
    if (row >= confirmedUnread_.size())
        return std::nullopt;
    if (confirmedUnread_[row])
        return confirmedUnread_[row];
    return readFromUnit(row);
}

// Empty when the unit is not identified yet, the file's serial is blank, or both match without
// regard to blanks and case, for example " ab12 " against "AB12".
QString CWriteCheck::otherUnitWarning(const std::string& fileSerial) const {
    if (unitSerial_.empty() || trimmed(fileSerial).empty() || sameValue(fileSerial, unitSerial_))
        return QString();
    return context_.programText("txtOtherUnit",
                             "This configuration was saved from unit %1; the unit connected is %2.")
        .arg(local(trimmed(fileSerial)), local(unitSerial_));
}

bool CWriteCheck::sameValue(const std::string& a, const std::string& b) {
    return model::sameValue(a, b);
}

// ------------------------------------------------------------------ rows

std::vector<std::size_t> CWriteCheck::rowsWrittenBy(int id) const {
    // The group's write button is matched by text against each element's write button in the
    // current view, and elements the view does not write are skipped; a group with no write button
    // gives no rows.
    std::vector<std::size_t> rows;
    const char* button = connection_.writeButton(id);
    if (button == nullptr)
        return rows;
    const std::string_view name = button;
    const auto& table = elementTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const char* own = table[i].writeButton(context_.isLumoView());
        if (table[i].writtenIn(context_.isLumoView()) && own != nullptr && name == own)
            rows.push_back(i);
    }
    return rows;
}

// The full view gives every group its own write button, so the element's
// full-view write button names the group that reads it (the Lumo view writes
// the alarm number with the busy numbers, but reads it on its own).
int CWriteCheck::readerOf(std::size_t row) const {
    // Walks the group table in order and gives the first group whose writer's full-view button
    // matches the element's; 0 when the element has no full-view write button or no group matches.
    const char* button = elementTable()[row].fullWriteButton;
    if (button == nullptr)
        return 0;
    std::size_t count = 0;
    const conn::GroupRow* groups = conn::groupTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        const GroupWriter* writer = connection_.writerOf(groups[i].id);
        if (writer != nullptr && writer->fullViewButton == button)
            return groups[i].id;
    }
    return 0;
}

QString CWriteCheck::caption(std::size_t row) const {
    return context_.rowCaption(row);
}

// Flags show as on or off, index values as the row's item text, and text values as given; a
// missing item or a text of blanks only shows as "(empty)".
QString CWriteCheck::shown(std::size_t row, const std::string& value) const {
    switch (elementTable()[row].form) {
    case config::ValueForm::Flag:
        return config::flagValue(value) ? context_.programText("txtValueOn", "on")
                                        : context_.programText("txtValueOff", "off");
    case config::ValueForm::Index: {
        const QString item = context_.rowItemText(row, config::indexValue(value));
        return item.isNull() ? context_.programText("txtValueEmpty", "(empty)") : item;
    }
    case config::ValueForm::Text:
        break;
    }
    return trimmed(value).empty() ? context_.programText("txtValueEmpty", "(empty)") : local(value);
}

QString CWriteCheck::groupOf(std::size_t row) const {
    // Tries the current view's write button first, then the full view's; the first writer whose
    // button in that view matches names the group.
    for (const bool lumo : {context_.isLumoView(), false}) {
        const char* own = elementTable()[row].writeButton(lumo);
        if (own == nullptr)
            continue;
        for (const auto& [id, writer] : connection_.writers()) {
            const char* button = writer.button(lumo);
            if (button != nullptr && std::string_view(button) == own)
                return groupName(id);
        }
    }
    return QString();
}

QString CWriteCheck::groupName(int id) const {
    return connection_.progress().groupName(id);
}

// Each log line carries the log time and the connection's tick count next to the text.
void CWriteCheck::log(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    context_.debugLog(LogLine::writeCheck(context_.logTime(), connection_.ticks(),
                                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

// ------------------------------------------------------------------ what was read

void CWriteCheck::groupRead(int id) {
    // Every element whose reader is this group takes its current value as read, and its
    // confirmed-unread value is dropped so unitHolds reports the read value.
    model::CUnitModel& unit = files_.unitModel();
    for (std::size_t row = 0; row < config::kElementCount; ++row)
        if (readerOf(row) == id) {
            unit.takeAsRead(row);
            confirmedUnread_[row].reset();
        }
}

// ------------------------------------------------------------------ before writing

TChangesQuestion CWriteCheck::changesFor(const QList<int>& due) const {
    // A row whose read value equals the value to be written is left out, for example read "5" and
    // now " 5 "; a row never read is always listed, with read false and no before value.
    TChangesQuestion question;
    const Values now = files_.currentValues();
    question.warning = otherUnitWarning(now[kSerialRow]);
    for (int id : due) {
        question.groups << groupName(id);
        for (std::size_t row : rowsWrittenBy(id)) {
            const auto before = readFromUnit(row);
            if (before && sameValue(*before, now[row]))
                continue;
            TWriteChange change;
            change.field = caption(row);
            change.group = groupName(id);
            change.read = before.has_value();
            if (before)
                change.before = shown(row, *before);
            change.after = shown(row, now[row]);
            question.changes << change;
        }
    }
    return question;
}

bool CWriteCheck::beforeWriteAll(const QList<int>& due) {
    // The question is asked only when groups are due and a callback is set; on Cancel no snapshot
    // is taken and the connection sends nothing.
    if (!due.isEmpty() && confirmWrite && !confirmWrite(due)) {
        const QString text = context_.programText("txtWriteAllCancelled", "Write all cancelled: nothing was sent.");
        context_.setStatus(text, StatusColour::Lime);
        log(text);
        return false;
    }
    // What write-all sets out to write, for the verify at its end and for
    // whoever records what was changed.
    lastChanges_ = changesFor(due);
    // The snapshot is taken as write-all starts, so later edits in the window do not change what
    // the verify compares.
    written_ = files_.currentValues();
    rowsOfWrite_.clear();
    for (int id : due)
        rowsOfWrite_[id] = rowsWrittenBy(id);
    due_ = due;
    // Values kept from a former write-all with verify off are dropped; only this run's
    // confirmations refill them.
    confirmedUnread_.fill(std::nullopt);
    verifying_.clear();
    verifyRows_.clear();
    return true;
}

// ------------------------------------------------------------------ verify

void CWriteCheck::writeAllEnded(bool complete) {
    // With verify off, each confirmed group's rows record the written value as what the unit
    // holds; confirmed groups without recorded rows are skipped.
    if (!verify_) {
        for (int id : connection_.progress().confirmed()) {
            const auto it = rowsOfWrite_.find(id);
            if (it != rowsOfWrite_.end())
                for (std::size_t row : it->second)
                    confirmedUnread_[row] = written_[row];
        }
        emit checked(complete, Verify::Off);
        return;
    }
    // With verify on, the rows of the confirmed groups are collected together with each distinct
    // group that reads them.
    verifying_ = connection_.progress().confirmed();
    writeAllComplete_ = complete;
    verifyRows_.clear();
    QList<int> readers;
    for (int id : verifying_) {
        const auto it = rowsOfWrite_.find(id);
        if (it == rowsOfWrite_.end())
            continue;
        for (std::size_t row : it->second) {
            verifyRows_.push_back(row);
            if (const int reader = readerOf(row); reader != 0 && !readers.contains(reader))
                readers << reader;
        }
    }
    // No confirmed group, or no readable row among them, leaves nothing to read back, which counts
    // as Equal.
    if (readers.isEmpty()) {
        emit checked(complete, Verify::Equal);
        return;
    }
    // Read back in read-all order.
    QList<int> ordered;
    // Sorting by the group table makes the read-back follow read-all order, whatever order
    // write-all wrote in.
    std::size_t count = 0;
    const conn::GroupRow* groups = conn::groupTable(count);
    for (std::size_t i = 0; i < count; ++i)
        if (readers.contains(groups[i].id))
            ordered << groups[i].id;
    QStringList names;
    for (int id : ordered)
        names << groupName(id);
    log(QStringLiteral("verify: reading back %1").arg(names.join(QStringLiteral(", "))));
    // The flag is set before the read-back starts so that readBackEnded accepts its end; when
    // readBack refuses to start, the check ends at once as not read back.
    verifyReading_ = true;
    if (!connection_.readBack(ordered)) {
        // Nothing could be read back (the connection is no longer ready).
        readBackEnded(false);
    }
}

void CWriteCheck::readBackEnded(bool complete) {
    // Clearing the flag first makes any later end of a read-back that this check did not start
    // pass unnoticed.
    if (!verifyReading_) {
        return; // a read-back this check did not ask for
    }
    verifyReading_ = false;
    QStringList groups;
    for (int id : verifying_)
        groups << groupName(id);
    const QString list = groups.join(QStringLiteral(", "));
    if (!complete) {
        // When the connection names no group it stopped at, every group being verified is named.
        const int at = connection_.readBackStoppedAt();
        QString text =
            context_.programText("txtVerifyNotRead", "Not verified: %1 could not be read back after writing.")
                .arg(at != 0 ? groupName(at) : list);
        if (!writeAllComplete_)
            text = connection_.progress().problem() + QStringLiteral(" - ") + text;
        context_.setStatus(text, StatusColour::Red);
        log(text);
        emit checked(writeAllComplete_, Verify::NotReadBack);
        return;
    }
    // The values now held are the ones the read-back decoded, compared with the snapshot without
    // regard to blanks and case, so "abc" written and "ABC " read is no difference.
    const Values now = files_.currentValues();
    QStringList differences;
    for (std::size_t row : verifyRows_) {
        if (sameValue(written_[row], now[row]))
            continue;
        const QString difference = context_.programText("txtVerifyDifference", "%1: written %2, read %3")
                                       .arg(caption(row), shown(row, written_[row]), shown(row, now[row]));
        differences << difference;
        log(QStringLiteral("verify: %1 (%2): written \"%3\", read \"%4\"")
                .arg(QLatin1String(elementTable()[row].element), caption(row), local(written_[row]),
                     local(now[row])));
    }
    // What was just read is what the unit holds.
    for (std::size_t row : verifyRows_)
        files_.unitModel().takeAsRead(row);
    // Each difference was already logged on its own line, so the summary goes only to the status
    // bar.
    if (!differences.isEmpty()) {
        QString text = context_.programText("txtVerifyFailed", "The unit holds other values than written: %1")
                           .arg(differences.join(QStringLiteral("; ")));
        if (!writeAllComplete_)
            text = connection_.progress().problem() + QStringLiteral(" - ") + text;
        context_.setStatus(text, StatusColour::Red);
        emit checked(writeAllComplete_, Verify::Different);
        return;
    }
    const QString text = context_.programText("txtVerifiedAll", "Written and verified: %1").arg(list);
    log(text);
    // A write-all that left groups unwritten keeps a red status, even when everything confirmed
    // was verified.
    if (writeAllComplete_) {
        context_.setStatus(text, StatusColour::Lime);
    } else {
        // The read-back's answers turned the status bar green: what write-all
        // left unwritten goes back in red, with what was verified.
        context_.setStatus(connection_.progress().problem() + QStringLiteral(" - ") + text, StatusColour::Red);
    }
    emit checked(writeAllComplete_, Verify::Equal);
}
