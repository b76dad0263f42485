#pragma once
// One history database: an SQLite file (the station's own store) or a
// PostgreSQL server shared by several stations. Both hold the same tables:
//
//   history_meta   (key, value): "schema" is the schema's version
//   history_entry  one row per entry (HistoryEntry.h), the file's bytes in
//                  `content`; `sent` (station store only): the entry has
//                  reached the shared server
//   history_change one row per value a write changed
//
// Opening a store creates the tables when there are none, migrates an older
// schema step by step, and refuses a newer one without touching it. A store
// object belongs to the thread that opened it (Qt SQL connections do).

#include "history/HistoryEntry.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace history {

// The schema this program writes. Version 1: meta, entry, change; version 2:
// the entry's `sent` mark and its index.
inline constexpr int kSchemaVersion = 2;

// A shared server's address: postgresql://user@host:port/database (libpq's
// URI form, host and port optional, "?host=/socket/dir" for a local socket).
struct ServerAddress {
    QString user;
    QString host;
    int port = 5432;
    QString database;
    QString options; // connect options of the query ("sslmode=require;...")
    // Why the text is no address (empty: it is one).
    QString error;
    // The address as shown to the technician and in logs.
    QString shown() const;
};
ServerAddress parseServerAddress(const QString& uri);

class CHistoryStore {
public:
    CHistoryStore();
    ~CHistoryStore();
    CHistoryStore(const CHistoryStore&) = delete;
    CHistoryStore& operator=(const CHistoryStore&) = delete;

    // Opens (creating when missing) the station's store. upTo: the schema
    // version to bring a new or older store to (tests make older stores).
    bool openLocal(const QString& path, int upTo = kSchemaVersion);
    // Opens the shared server; waits at most timeoutSeconds for it.
    bool openShared(const ServerAddress& address, int timeoutSeconds);
    bool isOpen() const;
    bool isShared() const { return shared_; }
    void close();
    // Why the last open or command failed (empty: it did not).
    const QString& error() const { return error_; }
    // The store was created by this open (a new, empty store).
    bool created() const { return created_; }
    // The version of the store's schema (0: not open).
    int schemaVersion() const { return version_; }

    // Adds the entry (with its content and changes) unless an entry of its
    // uid is there already; added tells which. False: the store failed.
    bool add(const Entry& entry, bool sent, bool* added = nullptr);
    // Adds several in one transaction (all or none); added counts the new
    // ones. sent: they are on the shared server already (a server's own
    // entries are always so).
    bool addAll(const QList<Entry>& entries, int* added = nullptr, bool sent = true);

    // The entries of a serial number, newest first, without content and
    // changes (entry() gives them).
    std::optional<QList<Entry>> entries(const QString& serial);
    // One entry with its content and changes.
    std::optional<Entry> entry(const QString& uid);
    // The newest production entry of the serial number made on a station
    // other than `station` that programmed it (written or verified).
    std::optional<Entry> programmedElsewhere(const QString& serial, const QString& station);

    // Station store: entries not yet on the shared server, oldest first, with
    // content and changes; mark them sent once the server has them.
    std::optional<QList<Entry>> unsent(int most);
    bool markSent(const QStringList& uids);
    int unsentCount();
    // Station store: the files it indexes already (for taking in backups).
    std::optional<QStringList> files();

private:
    bool prepareSchema(int upTo);
    bool migrate(int from, int to);
    bool exec(const QString& sql);
    // One entry into the transaction that is open.
    bool insert(const Entry& entry, bool sent, bool& isNew);
    bool fail(const QString& what);
    bool loadChanges(Entry& entry);
    // The entries a condition picks; full: with their content and changes.
    std::optional<QList<Entry>> select(const QString& where, const QVariantList& values, bool full);

    QString connection_;
    QString error_;
    bool shared_ = false;
    bool created_ = false;
    int version_ = 0;
};

} // namespace history
