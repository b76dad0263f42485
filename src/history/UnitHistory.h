#pragma once
// CUnitHistory: the history of every unit this installation touched. Every
// entry goes into the station's own store first (an SQLite file in the data
// folder), so that nothing is lost while a shared server is away; with a
// shared server set, a worker thread sends the entries there in the order
// they were made, each once (an entry's uid is unique on the server), and
// retries every few seconds while the server cannot be reached.
//
// Lookups ask the shared server when it answers (every station's entries),
// else the station's store. One object per process, made by whoever starts
// the program (installed()); sessions record into it.

#include "history/HistoryEntry.h"
#include "history/HistoryStore.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QThread;

namespace history {

class CHistorySender;

class CUnitHistory : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString localPath;   // the station's store (default: localStorePath())
        QString sharedUri;   // postgresql://... (empty: none)
        QString station;     // empty: the host name
        QString user;        // empty: the login name
        QString backupFolder; // taken in when the store is new (empty: none)
        int retrySeconds = 2; // a server away is tried again this often
        int timeoutSeconds = 3; // a server waited for at most this long
    };
    explicit CUnitHistory(Settings settings, QObject* parent = nullptr);
    ~CUnitHistory() override;

    // The station store's default path: $XDG_DATA_HOME/tarvo-programmer/history.sqlite.
    static QString localStorePath();
    // The shared server of the settings file (empty: none).
    static QString sharedUriSetting();
    static void setSharedUriSetting(const QString& uri);
    static QString stationSetting();

    // Opens the station's store (taking in the backup folders when it is
    // new) and starts sending to the shared server. False: the history cannot
    // be kept (problem() says why); the program works on without it.
    bool open();
    bool isOpen() const;
    const QString& problem() const { return problem_; }
    const QString& station() const { return settings_.station; }
    const QString& user() const { return settings_.user; }

    // Records an entry: fills in what is missing (uid, time, station, user)
    // and stores it. False: the station's store failed (problem()).
    bool record(Entry entry);

    // The entries of one serial number, newest first (without content).
    // note: where they came from when the shared server was not asked.
    std::optional<QList<Entry>> lookup(const QString& serial, QString* note = nullptr);
    // An entry with its content and changes.
    std::optional<Entry> full(const QString& uid);
    // What restore writes. at valid: the read at that time (the newest read
    // made at or before it, to the second); invalid: what the unit held
    // before the latest write to it (the newest read before that write).
    // why: what was not found.
    std::optional<Entry> restorePoint(const QString& serial, const QDateTime& at, QString* why);

    // The production entry of another station that programmed the serial
    // number (nothing when none, or the shared server does not answer).
    std::optional<Entry> programmedElsewhere(const QString& serial);

    // The shared server: none, not tried yet, reachable, or not (entries waiting).
    enum class Shared { None, Connecting, Online, Offline };
    Shared sharedState() const;
    int waiting() const;
    // The shared server's address as shown (no password); empty: none.
    QString sharedShown() const;
    // "History: shared (server), 3 entries waiting to be sent" and the like;
    // empty with no shared server and nothing wrong.
    QString statusText() const;
    // Sends what waits now (waiting for the server at most its time-out);
    // true when nothing waits.
    bool flush();

    // The history this process records into (nullptr: none).
    static CUnitHistory* installed();
    static void install(CUnitHistory* history);
    // Why this process keeps no history (a store that could not be opened;
    // empty: none was tried, or it works), for the window to say.
    static QString unavailable();
    static void setUnavailable(const QString& why);

signals:
    void recorded(const history::Entry& entry);
    // The shared server's state or the number waiting changed.
    void sharedChanged();

private:
    std::optional<ServerAddress> sharedAddress() const;
    void takeInBackups();

    Settings settings_;
    QString problem_;
    CHistoryStore local_;
    // The main thread's connection to the shared server (lookups), opened
    // when first needed.
    std::unique_ptr<CHistoryStore> shared_;
    QThread* thread_ = nullptr;
    CHistorySender* sender_ = nullptr;
    std::atomic<int> state_{0};
    std::atomic<int> waiting_{0};
};

} // namespace history
