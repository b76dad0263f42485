/*
 * Keeps the unit history in a database reached through one named Qt SQL connection per store:
 * SQLite for a station's local file, or PostgreSQL for a shared server. Each open call closes the
 * previous connection, opens the new one and runs prepareSchema. Under a lock, prepareSchema reads
 * the stored schema version, refuses a newer one and migrates an older one; isOpen stays false
 * until that has succeeded. Writes go through addAll, one transaction around insert for each
 * entry. Reads go through select, which turns rows into Entry values and, when asked, adds
 * contents and changes. Every failure leaves its text in error_ through fail.
 */
#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>

namespace history {

// ------------------------------------------------------------------ entry texts

namespace {
// Stored in UTC with milliseconds and a trailing Z. For four-digit years the fixed width keeps
// text order equal to time order, which the ORDER BY at clauses use.
constexpr char kStoredTime[] = "yyyy-MM-ddTHH:mm:ss.zzzZ";

QString storedTime(const QDateTime& time) {
    return time.toUTC().toString(QString::fromLatin1(kStoredTime));
}

// The text was written in UTC, so the parsed time is put in UTC to match storedTime.
QDateTime fromStoredTime(const QString& text) {
    QDateTime t = QDateTime::fromString(text, QString::fromLatin1(kStoredTime));
    t.setTimeZone(QTimeZone::utc());
    return t;
}
} // namespace

QString shownTime(const QDateTime& utc) {
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The Z is cut before T becomes a blank, and the shapes are tried from longest to shortest.
// Example: "2026-12-17T14:03Z" becomes "2026-12-17 14:03" with utc set; the first two shapes fail,
// the third matches, and the time is put in UTC. Without a Z the time stays local, and a date
// alone gives midnight.
QDateTime parseTime(const QString& typed) {
    QString text = typed.trimmed();
    bool utc = false;
    if (text.endsWith(QLatin1Char('Z'))) {
        utc = true;
        text.chop(1);
    }
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    static const char* const shapes[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                         "yyyy-MM-dd"};
    for (const char* shape : shapes) {
        QDateTime t = QDateTime::fromString(text, QString::fromLatin1(shape));
        if (!t.isValid())
            continue;
        if (utc)
            t.setTimeZone(QTimeZone::utc());
        return t;
    }
    return {};
}

// Only ASCII digits pass, exactly twelve of them once the outer blanks are trimmed.
bool isSerialText(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() != 12)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// ------------------------------------------------------------------ server address

QString ServerAddress::shown() const {
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    if (!host.startsWith(QLatin1Char('/')))
        text += host;
    text += QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
    if (host.startsWith(QLatin1Char('/')))
        text += QStringLiteral("?host=") + host;
    return text;
}

// Problems come back in error, never by throwing, and the fields may be only partly filled when
// error is set. A bad scheme or a password returns at once. Otherwise every field is filled, and
// query items override the parts taken from the URL.
ServerAddress parseServerAddress(const QString& uri) {
    ServerAddress a;
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres"))) {
        a.error = QStringLiteral("not a postgresql:// address");
        return a;
    }
    // A password in the address would be kept in the settings file and shown
    // in process lists; libpq takes it from ~/.pgpass (or PGPASSFILE) instead.
    if (!url.password().isEmpty()) {
        a.error = QStringLiteral("the address holds a password: put it in ~/.pgpass instead");
        return a;
    }
    a.user = url.userName();
    a.host = url.host();
    // 5432 when the URL gives no port.
    a.port = url.port(5432);
    // The path without its leading slash: "/hist" gives hist, while "/a/b" gives a/b, which the
    // check below rejects.
    a.database = url.path().mid(1);
    QStringList options;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt();
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (key == QLatin1String("dbname"))
            a.database = value;
        else if (key == QLatin1String("password")) {
            a.error = QStringLiteral("the address holds a password: put it in ~/.pgpass instead");
            return a;
        } else if (key.contains(QLatin1Char(';')) || value.contains(QLatin1Char(';')) ||
                   key.contains(QLatin1Char('=')) || value.contains(QLatin1Char('='))) {
            a.error = QStringLiteral("a malformed option: ") + key;
            return a;
        } else
            options << key + QLatin1Char('=') + value;
    }
    a.options = options.join(QLatin1Char(';'));
    // A port item that is no number gives 0 through toInt and fails here.
    if (a.database.isEmpty() || a.database.contains(QLatin1Char('/')))
        a.error = QStringLiteral("the address names no database");
    else if (a.port <= 0 || a.port > 65535)
        a.error = QStringLiteral("the port is no port number");
    // This default applies even when an error was set above.
    if (a.host.isEmpty())
        a.host = QStringLiteral("localhost");
    return a;
}

// ------------------------------------------------------------------ the store

namespace {
// Atomic, so stores made on different threads still get distinct connection names.
std::atomic<int> connectionNumber{0};
} // namespace

// Example: the first store made gets "tarvo-history-0", the second "tarvo-history-1".
CHistoryStore::CHistoryStore()
    : connection_(QStringLiteral("tarvo-history-%1").arg(connectionNumber.fetch_add(1))) {}

CHistoryStore::~CHistoryStore() {
    close();
}

// The handle lives in its own block, so it is gone before removeDatabase; Qt warns when a
// connection still in use is removed. Setting version_ to 0 makes isOpen false at once.
void CHistoryStore::close() {
    if (QSqlDatabase::contains(connection_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    version_ = 0;
}

// version_ is above 0 only after prepareSchema has succeeded on this connection.
bool CHistoryStore::isOpen() const {
    return version_ > 0 && QSqlDatabase::contains(connection_) && QSqlDatabase::database(connection_, false).isOpen();
}

// Always returns false, so callers can return its result directly.
bool CHistoryStore::fail(const QString& what) {
    error_ = what;
    return false;
}

bool CHistoryStore::exec(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (q.exec(sql))
        return true;
    return fail(q.lastError().text());
}

// upTo is the schema version to migrate to. The handle is dropped before any close, so removing
// the connection finds no live handle; on failure the connection is removed and the error text
// kept.
bool CHistoryStore::openLocal(const QString& path, int upTo) {
    close();
    error_.clear();
    // Set before prepareSchema, which picks its SQL and locking from it.
    shared_ = false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("the SQLite driver of Qt is missing (package libqt6sql6-sqlite)"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(path);
        // Another connection (the sender's thread, another program) may be
        // writing: wait for it rather than fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            error_ = db.lastError().text();
    }
    if (!error_.isEmpty()) {
        const QString why = error_;
        close();
        return fail(why);
    }
    // The version first: a newer program's store is left exactly as it is.
    // Then readers never wait for the writer, and a commit is not flushed twice.
    if (!prepareSchema(upTo) || !exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !exec(QStringLiteral("PRAGMA synchronous=NORMAL"))) {
        const QString why = error_;
        close();
        return fail(why);
    }
    return true;
}

// Always migrates to kSchemaVersion. A timeout below 1 becomes 1: timeoutSeconds 0 gives
// "connect_timeout=1", followed by ';' and any options taken from the address.
bool CHistoryStore::openShared(const ServerAddress& address, int timeoutSeconds) {
    close();
    error_.clear();
    shared_ = true;
    if (!address.error.isEmpty())
        return fail(address.error);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return fail(QStringLiteral("the PostgreSQL driver of Qt is missing (package libqt6sql6-psql)"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        if (!address.user.isEmpty())
            db.setUserName(address.user);
        QString options = QStringLiteral("connect_timeout=%1").arg(qMax(1, timeoutSeconds));
        if (!address.options.isEmpty())
            options += QLatin1Char(';') + address.options;
        db.setConnectOptions(options);
        if (!db.open())
            error_ = db.lastError().text().simplified();
    }
    if (!error_.isEmpty()) {
        const QString why = error_;
        close();
        return fail(why);
    }
    // Messages of the server (NOTICE "relation exists") are of no interest.
    exec(QStringLiteral("SET client_min_messages TO WARNING"));
    if (!prepareSchema(kSchemaVersion)) {
        const QString why = error_;
        close();
        return fail(why);
    }
    return true;
}

// Reads the stored version inside one transaction, refuses a newer one, migrates an older one,
// commits, and only then sets version_. Example: stored 2 with upTo 1 leaves the tables alone and
// sets version_ to 2. No tables with upTo 2 runs steps 1 and 2 and sets 2.
bool CHistoryStore::prepareSchema(int upTo) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // One station at a time creates or migrates the tables: an SQLite write
    // lock, a transaction-wide lock on the server.
    if (shared_) {
        // The advisory lock belongs to the transaction and is freed at commit or rollback. BEGIN
        // IMMEDIATE takes SQLite's write lock at once, so a second opener waits rather than also
        // reading version 0.
        if (!db.transaction() || !exec(QStringLiteral("SELECT pg_advisory_xact_lock(7204117)")))
            return fail(db.lastError().text());
    } else if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return false;
    }
    // The two paths began the transaction differently, so each is ended the same way it was begun.
    auto rollback = [&] {
        if (shared_)
            db.rollback();
        else
            exec(QStringLiteral("ROLLBACK"));
    };
    int version = 0;
    {
        QSqlQuery q(db);
        // The tables' names are looked up in the store itself: the driver's
        // list would be read outside this transaction.
        const QString lookup = shared_ ? QStringLiteral("SELECT to_regclass('history_meta') IS NOT NULL")
                                       : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' "
                                                        "AND name='history_meta'");
        if (!q.exec(lookup) || !q.next()) {
            const QString why = q.lastError().text();
            rollback();
            return fail(why);
        }
        // With no meta table, version stays 0: the case of an empty store.
        if (q.value(0).toBool()) {
            if (!q.exec(QStringLiteral("SELECT value FROM history_meta WHERE key='schema'")) || !q.next()) {
                const QString why = q.lastError().text();
                rollback();
                return fail(QStringLiteral("the history's version cannot be read: ") + why);
            }
            // The version is stored as text; a non-number gives 0 and counts as unreadable.
            version = q.value(0).toString().toInt();
            if (version <= 0) {
                rollback();
                return fail(QStringLiteral("the history's version is unreadable"));
            }
        }
    }
    // Records whether this open made the tables.
    created_ = version == 0;
    if (version > kSchemaVersion) {
        rollback();
        return fail(QStringLiteral("the history was made by a newer program (its version %1, this program's %2); "
                                   "it is left as it is: use the newer program")
                        .arg(version)
                        .arg(kSchemaVersion));
    }
    // migrate runs inside the same transaction, so a failing step also undoes the steps before it.
    if (version < upTo && !migrate(version, upTo)) {
        const QString why = error_;
        rollback();
        return fail(why);
    }
    const bool committed = shared_ ? db.commit() : exec(QStringLiteral("COMMIT"));
    if (!committed) {
        const QString why = shared_ ? db.lastError().text() : error_;
        rollback();
        return fail(why);
    }
    version_ = qMax(version, upTo);
    return true;
}

// Runs the steps from+1 to to in order, each step's statements in turn, with the id and bytes
// column types chosen for the engine. Example: from 0 to 2 first creates the tables and writes
// schema 1, then adds the sent mark and writes 2. A step above 2 has no statements.
bool CHistoryStore::migrate(int from, int to) {
    const QString id = shared_ ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                               : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const QString bytes = shared_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    for (int step = from + 1; step <= to; ++step) {
        QStringList sql;
        if (step == 1) {
            sql << QStringLiteral("CREATE TABLE history_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
                << QStringLiteral("CREATE TABLE history_entry (id %1, uid TEXT NOT NULL UNIQUE, at TEXT NOT NULL, "
                                  "serial TEXT NOT NULL, firmware TEXT, package TEXT, station TEXT, "
                                  "user_name TEXT, action TEXT NOT NULL, result TEXT, verified INTEGER NOT NULL "
                                  "DEFAULT 0, file TEXT, groups TEXT, detail TEXT, content %2)")
                       .arg(id, bytes)
                << QStringLiteral("CREATE INDEX history_entry_serial ON history_entry (serial, at)")
                << QStringLiteral("CREATE TABLE history_change (entry_uid TEXT NOT NULL, position INTEGER NOT NULL, "
                                  "group_name TEXT, field TEXT, before_value TEXT, after_value TEXT)")
                << QStringLiteral("CREATE INDEX history_change_entry ON history_change (entry_uid)")
                << QStringLiteral("INSERT INTO history_meta (key, value) VALUES ('schema', '1')");
        } else if (step == 2) {
            // Rows already stored get sent 0 and so count as unsent.
            sql << QStringLiteral("ALTER TABLE history_entry ADD COLUMN sent INTEGER NOT NULL DEFAULT 0")
                << QStringLiteral("CREATE INDEX history_entry_unsent ON history_entry (sent, id)")
                << QStringLiteral("UPDATE history_meta SET value='2' WHERE key='schema'");
        }
        for (const QString& statement : sql)
            if (!exec(statement))
                return fail(QStringLiteral("the history's tables cannot be made (version %1): %2").arg(step).arg(error_));
    }
    return true;
}

// ------------------------------------------------------------------ entries

namespace {

// Shared by insert and select. entryOf reads by position, so its order must match this list, with
// select's content flag at 13 and the content at 14 after it.
constexpr char kEntryColumns[] = "uid, at, serial, firmware, package, station, user_name, action, result, verified, "
                                 "file, groups, detail";

Entry entryOf(const QSqlQuery& q) {
    Entry e;
    e.uid = q.value(0).toString();
    e.time = fromStoredTime(q.value(1).toString());
    e.serial = q.value(2).toString();
    e.firmware = q.value(3).toString();
    e.package = q.value(4).toString();
    e.station = q.value(5).toString();
    e.user = q.value(6).toString();
    e.action = q.value(7).toString();
    e.result = q.value(8).toString();
    e.verified = q.value(9).toInt() != 0;
    e.file = q.value(10).toString();
    e.groups = q.value(11).toString();
    e.detail = q.value(12).toString();
    e.hasContent = q.value(13).toInt() != 0;
    return e;
}

} // namespace

// Fourteen placeholders cover the columns and the content, with one more for sent from version 2
// on. A uid already stored makes the insert do nothing, so zero rows affected gives isNew false.
// The change rows are then skipped, so a resent entry never gets its changes twice.
bool CHistoryStore::insert(const Entry& e, bool sent, bool& isNew) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    // The entry's uid is unique: an entry sent twice (its first sending's
    // answer lost) is stored once. A store of version 1 has no sent mark.
    const bool marks = version_ >= 2;
    q.prepare(QStringLiteral("INSERT INTO history_entry (%1, content%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                             "?, ?%3) ON CONFLICT (uid) DO NOTHING")
                  .arg(QString::fromLatin1(kEntryColumns), marks ? QStringLiteral(", sent") : QString(),
                       marks ? QStringLiteral(", ?") : QString()));
    for (const QVariant& v : QVariantList{e.uid, storedTime(e.time), e.serial, e.firmware, e.package, e.station,
                                          e.user, e.action, e.result, e.verified ? 1 : 0, e.file, e.groups, e.detail})
        q.addBindValue(v);
    // Empty content is bound as a typed null, so the column is NULL and select reports no content.
    q.addBindValue(e.content.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(e.content));
    if (marks)
        q.addBindValue(sent ? 1 : 0);
    if (!q.exec())
        return fail(q.lastError().text());
    isNew = q.numRowsAffected() > 0;
    if (!isNew)
        return true;
    QSqlQuery c(db);
    c.prepare(QStringLiteral("INSERT INTO history_change (entry_uid, position, group_name, field, before_value, "
                             "after_value) VALUES (?, ?, ?, ?, ?, ?)"));
    // position keeps the changes' order for loadChanges.
    for (int i = 0; i < e.changes.size(); ++i) {
        const Change& change = e.changes[i];
        for (const QVariant& v : QVariantList{e.uid, i, change.group, change.field, change.before, change.after})
            c.addBindValue(v);
        if (!c.exec())
            return fail(c.lastError().text());
    }
    return true;
}

// added is true only when the entry was new; a duplicate uid returns true with added false.
bool CHistoryStore::add(const Entry& e, bool sent, bool* added) {
    int count = 0;
    const bool ok = addAll({e}, &count, sent);
    if (added)
        *added = count > 0;
    return ok;
}

// All entries go in one transaction: a failing insert undoes the earlier ones and leaves added at
// 0. Duplicates are no failure; they just add nothing to the count.
bool CHistoryStore::addAll(const QList<Entry>& entries, int* added, bool sent) {
    error_.clear();
    if (added)
        *added = 0;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!isOpen())
        return fail(QStringLiteral("the history is not open"));
    if (!db.transaction())
        return fail(db.lastError().text());
    int count = 0;
    for (const Entry& e : entries) {
        bool isNew = false;
        if (!insert(e, sent, isNew)) {
            const QString why = error_;
            db.rollback();
            return fail(why);
        }
        count += isNew ? 1 : 0;
    }
    if (!db.commit()) {
        const QString why = db.lastError().text();
        db.rollback();
        return fail(why);
    }
    if (added)
        *added = count;
    return true;
}

// where is pasted after FROM as it stands, and values are bound in order. With full, the content
// column is read and each entry's changes are loaded by one more query. Any failure gives nullopt
// with error_ set.
std::optional<QList<Entry>> CHistoryStore::select(const QString& where, const QVariantList& values, bool full) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // The rows are read once, front to back.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1, CASE WHEN content IS NULL THEN 0 ELSE 1 END%2 FROM history_entry %3")
                  .arg(QString::fromLatin1(kEntryColumns), full ? QStringLiteral(", content") : QString(), where));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        fail(q.lastError().text());
        return std::nullopt;
    }
    QList<Entry> list;
    while (q.next()) {
        list << entryOf(q);
        if (full)
            list.back().content = q.value(14).toByteArray();
    }
    if (full)
        for (Entry& e : list)
            if (!loadChanges(e))
                return std::nullopt;
    return list;
}

std::optional<QList<Entry>> CHistoryStore::entries(const QString& serial) {
    // Newest first; id orders entries whose time texts are equal.
    return select(QStringLiteral("WHERE serial = ? ORDER BY at DESC, id DESC"), {serial.trimmed()}, false);
}

bool CHistoryStore::loadChanges(Entry& e) {
    QSqlQuery c(QSqlDatabase::database(connection_, false));
    c.setForwardOnly(true);
    c.prepare(QStringLiteral("SELECT group_name, field, before_value, after_value FROM history_change WHERE "
                             "entry_uid = ? ORDER BY position"));
    c.addBindValue(e.uid);
    if (!c.exec())
        return fail(c.lastError().text());
    while (c.next())
        e.changes << Change{c.value(0).toString(), c.value(1).toString(), c.value(2).toString(), c.value(3).toString()};
    return true;
}

// Read in full; a uid with no row gives nullopt with "no such entry".
std::optional<Entry> CHistoryStore::entry(const QString& uid) {
    const auto list = select(QStringLiteral("WHERE uid = ?"), {uid}, true);
    if (!list)
        return std::nullopt;
    if (list->isEmpty()) {
        fail(QStringLiteral("no such entry"));
        return std::nullopt;
    }
    return list->front();
}

// The latest production row for the serial from another station whose result is verified or
// written. nullopt stands both for none found and for a failed query.
std::optional<Entry> CHistoryStore::programmedElsewhere(const QString& serial, const QString& station) {
    const auto list = select(QStringLiteral("WHERE serial = ? AND action = 'production' AND station <> ? AND result "
                                            "IN ('verified', 'written') ORDER BY at DESC, id DESC LIMIT 1"),
                             {serial.trimmed(), station}, false);
    if (!list || list->isEmpty())
        return std::nullopt;
    return list->front();
}

// Oldest first by id, at most most entries, each one in full for sending. It reads the sent
// column, which step 2 adds.
std::optional<QList<Entry>> CHistoryStore::unsent(int most) {
    return select(QStringLiteral("WHERE sent = 0 ORDER BY id LIMIT ?"), {most}, true);
}

// All updates run in one transaction. A uid with no row updates nothing and is no error.
bool CHistoryStore::markSent(const QStringList& uids) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction())
        return fail(db.lastError().text());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE history_entry SET sent = 1 WHERE uid = ?"));
    for (const QString& uid : uids) {
        q.addBindValue(uid);
        if (!q.exec()) {
            const QString why = q.lastError().text();
            db.rollback();
            return fail(why);
        }
    }
    if (!db.commit())
        return fail(db.lastError().text());
    return true;
}

// Returns -1 when the count cannot be read.
int CHistoryStore::unsentCount() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM history_entry WHERE sent = 0")) || !q.next()) {
        fail(q.lastError().text());
        return -1;
    }
    return q.value(0).toInt();
}

// Every non-empty path, duplicates included, in no set order. NULL files fail the comparison and
// are left out.
std::optional<QStringList> CHistoryStore::files() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT file FROM history_entry WHERE file <> ''"))) {
        fail(q.lastError().text());
        return std::nullopt;
    }
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}

} // namespace history
