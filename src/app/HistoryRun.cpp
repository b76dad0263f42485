/*
 * Opens the unit history for a command-line run, prints one unit's entries for --history and
 * reports changes of the shared server's state on err. OpenHistory fills the settings from the
 * command line, falling back to the stored settings, then opens the history and installs it for
 * the run. PrintHistory looks the serial up and prints each entry through HistoryLine. For a write
 * entry it fetches the full entry so that its field changes are printed too.
 */
#include "app/HistoryRun.h"

#include "app/BatchRun.h"
#include "app/ProgramSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every message carries the program's prefix and is flushed at once, so it shows up in order even
// while out is buffered.
void say(std::FILE* err, const QString& text) {
    std::fprintf(err, "tarvo-programmer: %s\n", text.toLocal8Bit().constData());
    std::fflush(err);
}

} // namespace

std::unique_ptr<history::CUnitHistory> OpenHistory(const TCommandLine& cl, std::FILE* err, QString* problem) {
    history::CUnitHistory::Settings settings;
    // An empty --history-db or station means the stored setting is used.
    settings.sharedUri = cl.historyDb.isEmpty() ? history::CUnitHistory::sharedUriSetting() : cl.historyDb;
    settings.station = cl.station.isEmpty() ? history::CUnitHistory::stationSetting() : cl.station;
    settings.backupFolder = backupFolderPath();
    auto history = std::make_unique<history::CUnitHistory>(settings);
    // On failure the problem goes to the caller (if it asked), is recorded as the global
    // unavailability, and is said on err; nullptr tells the caller to go on without a history.
    if (!history->open()) {
        if (problem)
            *problem = history->problem();
        history::CUnitHistory::setUnavailable(history->problem());
        say(err, history->problem() + QStringLiteral(" (the run goes on without a history)"));
        return nullptr;
    }
    // An open that succeeded can still carry a problem; it is said, but the history is used.
    if (!history->problem().isEmpty())
        say(err, history->problem());
    // install gets only the raw pointer; the returned unique_ptr still owns the object.
    history::CUnitHistory::install(history.get());
    return history;
}

QString HistoryLine(const history::Entry& e, bool json) {
    // The text form shows each change as "field: before -> after", for example "volume: 3 -> 5".
    QStringList changes;
    for (const history::Change& c : e.changes)
        changes << QStringLiteral("%1: %2 -> %3").arg(c.field, c.before, c.after);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("time"), history::shownTime(e.time));
        // The time is given twice: as shown to users and as UTC ISO text with milliseconds.
        o.insert(QStringLiteral("utc"), e.time.toUTC().toString(Qt::ISODateWithMs));
        o.insert(QStringLiteral("serial"), e.serial);
        o.insert(QStringLiteral("action"), e.action);
        o.insert(QStringLiteral("result"), e.result);
        o.insert(QStringLiteral("verified"), e.verified);
        o.insert(QStringLiteral("firmware"), e.firmware);
        o.insert(QStringLiteral("feature_package"), e.package);
        o.insert(QStringLiteral("station"), e.station);
        o.insert(QStringLiteral("user"), e.user);
        o.insert(QStringLiteral("file"), e.file);
        o.insert(QStringLiteral("groups"), e.groups);
        QJsonArray list;
        for (const history::Change& c : e.changes) {
            QJsonObject change;
            change.insert(QStringLiteral("group"), c.group);
            change.insert(QStringLiteral("field"), c.field);
            change.insert(QStringLiteral("before"), c.before);
            change.insert(QStringLiteral("after"), c.after);
            list.append(change);
        }
        o.insert(QStringLiteral("changes"), list);
        o.insert(QStringLiteral("detail"), e.detail);
        o.insert(QStringLiteral("id"), e.uid);
        // Compact JSON keeps each entry on a single output line.
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // The columns are fixed in this order. The verified column is empty when the entry is not
    // verified, and the changes are joined by "; ". The serial and id appear only in the JSON
    // form.
    const QStringList fields{history::shownTime(e.time), LineField(e.action), LineField(e.result),
                             e.verified ? QStringLiteral("verified") : QString(),
                             LineField(e.firmware), LineField(e.package), LineField(e.station), LineField(e.user), LineField(e.file),
                             LineField(e.groups), LineField(changes.join(QStringLiteral("; "))), LineField(e.detail)};
    return fields.join(QLatin1Char('\t'));
}

int PrintHistory(history::CUnitHistory& history, const TCommandLine& cl, std::FILE* out, std::FILE* err) {
    QString note;
    // A note is not fatal and is only said. A null result means the history cannot be read, which
    // gives status 2. An empty list still exits 0.
    const auto entries = history.lookup(cl.serial.trimmed(), &note);
    if (!note.isEmpty())
        say(err, note);
    if (!entries) {
        say(err, QStringLiteral("the history cannot be read: %1").arg(history.problem()));
        return 2;
    }
    if (entries->isEmpty())
        say(err, QStringLiteral("no entries of unit %1 in the history").arg(cl.serial.trimmed()));
    for (const history::Entry& listed : *entries) {
        // The changes of a write are part of its line.
        const auto e = listed.action == QLatin1String(history::kWrite) ? history.full(listed.uid) : listed;
        std::fprintf(out, "%s\n", HistoryLine(e ? *e : listed, cl.json).toLocal8Bit().constData());
    }
    std::fflush(out);
    return 0;
}

void ReportSharedState(history::CUnitHistory& history, std::FILE* err) {
    QObject::connect(&history, &history::CUnitHistory::sharedChanged, &history,
                     [&history, err, last = QString()]() mutable {
                         const QString text = history.statusText();
                         if (text != last && !text.isEmpty())
                             say(err, text);
                         last = text;
                     });
}
