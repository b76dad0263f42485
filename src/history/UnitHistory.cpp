/*
 * Keeps each unit's history in the station's SQLite store and, when a shared server address is
 * set, copies it there from a worker thread. CUnitHistory writes every entry locally through
 * record(), raises the shared waiting count and queues send() on a CHistorySender. The sender
 * opens its own station and server connections on the worker thread, sends unsent entries in
 * batches and marks them sent. The two atomics state_ and waiting_ are written by the sender and
 * read by the main thread for sharedState(), waiting() and statusText(). Lookups open a separate
 * main-thread server connection on demand and fall back to the station's own entries; open() must
 * come first, and the destructor stops the sender before it goes.
 */
#include "history/UnitHistory.h"

#include "app/ProgramSettings.h"
#include "config/ConfigDocument.h"
#include "config/UnitBackups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace history {

namespace {

// The history that installed() returns; the destructor clears it when it points at the object
// being destroyed.
CUnitHistory* installedHistory = nullptr;
// Written only by setUnavailable() and read by unavailable().
QString unavailableReason;

// Entries per addAll transaction: a failed batch leaves all of its entries unsent, so at most this
// many are sent again on the next try.
constexpr int kSendBatch = 100;

// The account name from the password database for the real user id, or the USER environment
// variable when there is no entry or no name.
QString loginName() {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// The parent of the backup folder: for a backup folder /a/b/backups this gives /a/b, where the
// station store is placed by default too.
QString dataFolder() {
    return QFileInfo(backupFolderPath()).path();
}

} // namespace

// ------------------------------------------------------------------ the sender

// Lives on the history's worker thread: sends the station's unsent entries
// to the shared server, oldest first, and marks them sent once the server
// has committed them. An entry whose sending was committed but not marked
// (the program ended between the two) is sent again and stored once.
class CHistorySender : public QObject {
    Q_OBJECT
public:
    // The two atomics are references to members of the CUnitHistory, whose destructor deletes the
    // sender before they go.
    CHistorySender(QString localPath, ServerAddress address, const CUnitHistory::Settings& settings,
                   std::atomic<int>& state, std::atomic<int>& waiting)
        : localPath_(std::move(localPath)), address_(std::move(address)), retrySeconds_(settings.retrySeconds),
          timeoutSeconds_(settings.timeoutSeconds), state_(state), waiting_(waiting) {}

    // Runs on the worker thread (queued from open()), so the timer and both connections belong to
    // that thread. When the station store cannot be opened, the state becomes Offline with waiting
    // -1, no retry timer is started, and send() returns at once from then on.
    void begin() {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &CHistorySender::send);
        if (!local_.openLocal(localPath_)) {
            lastError_ = local_.error();
            setState(CUnitHistory::Shared::Offline, -1);
            return;
        }
        send();
    }
    // Called blocking from the CUnitHistory destructor, so the connections are closed on the
    // thread that opened them, before that thread quits.
    void finish() {
        delete timer_;
        timer_ = nullptr;
        shared_.close();
        local_.close();
    }
    // Sends what waits now.
    void send() {
        // Each turn opens the server if needed, takes at most kSendBatch of the oldest unsent
        // entries, adds them in one transaction and marks them sent; an empty batch ends the loop
        // as Online with 0 waiting. With 250 waiting the batches are 100, 100 and 50, then an
        // empty one. Any failure goes to offline(), which keeps the reason and starts a retry.
        if (!local_.isOpen())
            return;
        for (;;) {
            if (!shared_.isOpen() && !shared_.openShared(address_, timeoutSeconds_)) {
                offline(shared_.error());
                return;
            }
            const auto batch = local_.unsent(kSendBatch);
            if (!batch) {
                offline(local_.error());
                return;
            }
            if (batch->isEmpty()) {
                setState(CUnitHistory::Shared::Online, 0);
                return;
            }
            if (!shared_.addAll(*batch)) {
                // The server went away (or refused): everything waits.
                const QString why = shared_.error();
                // Closed so that the next try opens a fresh connection instead of reusing a broken
                // one.
                shared_.close();
                offline(why);
                return;
            }
            QStringList uids;
            for (const Entry& e : *batch)
                uids << e.uid;
            // The server holds this batch already; left unmarked, it is sent again on the retry.
            if (!local_.markSent(uids)) {
                offline(local_.error());
                return;
            }
        }
    }
    QString lastError() const { return lastError_; }

signals:
    void changed();

private:
    // The waiting count is taken again from the station store (-1 when it is closed), replacing
    // the count that record() raised by one per entry. The single-shot timer is restarted on each
    // failure, so retries come every retrySeconds for as long as sending fails.
    void offline(const QString& why) {
        lastError_ = why;
        setState(CUnitHistory::Shared::Offline, local_.isOpen() ? local_.unsentCount() : -1);
        if (timer_)
            timer_->start(retrySeconds_ * 1000);
    }
    // exchange() stores the new value and returns the old one; changed is emitted only when either
    // value differs, so retries that stay offline with the same count emit nothing.
    void setState(CUnitHistory::Shared state, int waiting) {
        const int s = static_cast<int>(state);
        const bool stateChanged = state_.exchange(s) != s;
        const bool waitingChanged = waiting_.exchange(waiting) != waiting;
        if (stateChanged || waitingChanged)
            emit changed();
    }

    QString localPath_;
    ServerAddress address_;
    int retrySeconds_;
    int timeoutSeconds_;
    std::atomic<int>& state_;
    std::atomic<int>& waiting_;
    // Separate from CUnitHistory's own connections, since a store belongs to the thread that
    // opened it.
    CHistoryStore local_;
    CHistoryStore shared_;
    QTimer* timer_ = nullptr;
    QString lastError_;
};

// ------------------------------------------------------------------ the history

CUnitHistory::CUnitHistory(Settings settings, QObject* parent) : QObject(parent), settings_(std::move(settings)) {
    // Empty settings get defaults (store path, host name, login name); retry and timeout are
    // raised to at least 1, so a setting of 0 gives a 1-second retry instead of a 0 ms timer.
    if (settings_.localPath.isEmpty())
        settings_.localPath = localStorePath();
    if (settings_.station.isEmpty())
        settings_.station = QSysInfo::machineHostName();
    if (settings_.user.isEmpty())
        settings_.user = loginName();
    settings_.retrySeconds = qMax(1, settings_.retrySeconds);
    settings_.timeoutSeconds = qMax(1, settings_.timeoutSeconds);
}

CUnitHistory::~CUnitHistory() {
    if (installedHistory == this)
        installedHistory = nullptr;
    // thread_ is set only when open() started a sender. finish() runs on the worker and is waited
    // for, then the event loop is stopped and joined, and only then is the sender deleted; the
    // thread object deletes itself through its finished connection.
    if (thread_) {
        QMetaObject::invokeMethod(sender_, [s = sender_] { s->finish(); }, Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete sender_;
    }
}

QString CUnitHistory::localStorePath() {
    return dataFolder() + QStringLiteral("/history.sqlite");
}

QString CUnitHistory::sharedUriSetting() {
    // Read from the settings file on every call, under history/server; the setter stores the text
    // trimmed.
    return QSettings(settingsFilePath(), QSettings::IniFormat).value(QStringLiteral("history/server")).toString();
}

void CUnitHistory::setSharedUriSetting(const QString& uri) {
    QSettings(settingsFilePath(), QSettings::IniFormat).setValue(QStringLiteral("history/server"), uri.trimmed());
}

QString CUnitHistory::stationSetting() {
    return QSettings(settingsFilePath(), QSettings::IniFormat).value(QStringLiteral("history/station")).toString();
}

CUnitHistory* CUnitHistory::installed() {
    return installedHistory;
}

void CUnitHistory::install(CUnitHistory* history) {
    installedHistory = history;
}

QString CUnitHistory::unavailable() {
    return unavailableReason;
}

void CUnitHistory::setUnavailable(const QString& why) {
    unavailableReason = why;
}

bool CUnitHistory::isOpen() const {
    return local_.isOpen();
}

std::optional<ServerAddress> CUnitHistory::sharedAddress() const {
    if (settings_.sharedUri.trimmed().isEmpty())
        return std::nullopt;
    return parseServerAddress(settings_.sharedUri);
}

bool CUnitHistory::open() {
    // Order matters: the folder is made, the store opened, backups taken in, and only then is the
    // server address looked at. A store that cannot be opened makes the whole history unusable,
    // while a server problem leaves it working on the station alone.
    problem_.clear();
    // Made first so that a missing data folder does not make openLocal fail on a first run.
    QDir().mkpath(QFileInfo(settings_.localPath).path());
    if (!local_.openLocal(settings_.localPath)) {
        problem_ = QStringLiteral("History %1 cannot be used: %2").arg(settings_.localPath, local_.error());
        return false;
    }
    // Only for a store created by this open: each import gives the entries new uids, so importing
    // into an existing store would add the same backups again.
    if (local_.created() && !settings_.backupFolder.isEmpty())
        takeInBackups();
    if (const auto address = sharedAddress()) {
        if (!address->error.isEmpty()) {
            // Not the address itself: it may hold the password it is refused for.
            problem_ = QStringLiteral("History server address refused: %1").arg(address->error);
            // No sender is started: the history keeps entries locally and sharedState() reports
            // Offline.
            state_ = static_cast<int>(Shared::Offline);
            return true;
        }
        // Set before the thread starts, so the status shows Connecting and the waiting count right
        // away.
        state_ = static_cast<int>(Shared::Connecting);
        waiting_ = local_.unsentCount();
        thread_ = new QThread();
        thread_->setObjectName(QStringLiteral("history sender"));
        sender_ = new CHistorySender(settings_.localPath, *address, settings_, state_, waiting_);
        // Moved before begin() is queued, so begin() and everything it creates run on the worker
        // thread.
        sender_->moveToThread(thread_);
        // Queued: sharedChanged is emitted on this object's thread, not the worker.
        connect(sender_, &CHistorySender::changed, this, &CUnitHistory::sharedChanged, Qt::QueuedConnection);
        connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
        thread_->start();
        QMetaObject::invokeMethod(sender_, [s = sender_] { s->begin(); }, Qt::QueuedConnection);
    }
    return true;
}

// Walks each subfolder of the backup folder by name, then each file whose name parses as a backup
// name, skipping files that cannot be read, are over 1 MiB or whose first element is no serial
// text.
void CUnitHistory::takeInBackups() {
    // The backups made before the history existed: one read entry each, with
    // the unit's identity from the file and the time from its name.
    const QDir root(settings_.backupFolder);
    QList<Entry> entries;
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QFileInfo& file : QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files, QDir::Name)) {
            std::string stamp;
            int number = 0;
            if (!config::parseBackupFileName(file.fileName().toStdString(), stamp, number))
                continue;
            QFile f(file.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
                continue;
            const QByteArray bytes = f.readAll();
            const config::DocumentValues doc = config::parseDocument(std::string_view(bytes.constData(), bytes.size()));
            Entry e;
            const auto value = [&](std::size_t row) {
                return doc.values[row] ? QString::fromStdString(*doc.values[row]).trimmed() : QString();
            };
            e.serial = value(0);
            if (!isSerialText(e.serial))
                continue;
            e.firmware = value(1);
            e.package = value(2);
            // The stamp is read as local time and turned into UTC; number - 1 milliseconds are
            // added, so backups numbered 1 and 2 in the same second get .000 and .001 and keep
            // their order.
            e.time = QDateTime::fromString(QString::fromStdString(stamp), QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
                         .toUTC()
                         .addMSecs(number - 1);
            e.action = QString::fromLatin1(kRead);
            e.result = QStringLiteral("imported");
            e.file = file.absoluteFilePath();
            e.content = bytes;
            e.hasContent = true;
            e.station = settings_.station;
            e.user = file.owner().isEmpty() ? settings_.user : file.owner();
            // A random uid each time, so the same file imported twice gives two entries.
            e.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            entries << e;
        }
    }
    // Oldest first, and added as unsent, so the sender sends them in time order; a failing add is
    // skipped without a note.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // Own transaction: the station's entries, not yet sent.
    for (const Entry& e : std::as_const(entries))
        local_.add(e, false);
}

bool CUnitHistory::record(Entry e) {
    // Returns false without setting problem_ when open() did not succeed.
    if (!local_.isOpen())
        return false;
    if (e.uid.isEmpty())
        e.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!e.time.isValid())
        e.time = QDateTime::currentDateTimeUtc();
    if (e.station.isEmpty())
        e.station = settings_.station;
    if (e.user.isEmpty())
        e.user = settings_.user;
    // hasContent follows the content, whatever the caller set.
    e.hasContent = !e.content.isEmpty();
    if (!local_.add(e, false)) {
        problem_ = QStringLiteral("History %1: %2").arg(settings_.localPath, local_.error());
        return false;
    }
    if (sender_) {
        // Raised here so the status counts the entry before the sender recounts; the queued send()
        // then sends it.
        ++waiting_;
        QMetaObject::invokeMethod(sender_, [s = sender_] { s->send(); }, Qt::QueuedConnection);
    }
    // Emitted only after the station store has the entry.
    emit recorded(e);
    return true;
}

std::optional<QList<Entry>> CUnitHistory::lookup(const QString& serial, QString* note) {
    if (!local_.isOpen())
        return std::nullopt;
    auto list = local_.entries(serial);
    if (!list)
        return std::nullopt;
    const auto address = sharedAddress();
    // No server set, or an address that does not parse: the station's entries are the answer.
    if (!address || !address->error.isEmpty())
        return list;
    // The shared server holds every station's entries; the station's own
    // ones that have not reached it yet are added.
    if (!shared_)
        shared_ = std::make_unique<CHistoryStore>();
    std::optional<QList<Entry>> there;
    // Opened on first need and kept open between lookups; each open waits at most timeoutSeconds.
    if (shared_->isOpen() || shared_->openShared(*address, settings_.timeoutSeconds))
        there = shared_->entries(serial);
    if (!there) {
        if (note)
            *note = QStringLiteral("History server %1 not reachable (%2): this station's entries only")
                        .arg(address->shown(), shared_->error());
        // A failed open or query closes the connection, so the next lookup tries to open it
        // afresh.
        shared_->close();
        return list;
    }
    QSet<QString> known;
    for (const Entry& e : std::as_const(*there))
        known.insert(e.uid);
    // Station entries the server lacks (not yet sent) are added by uid; the stable sort then puts
    // them among the server's by time, newest first.
    for (const Entry& e : std::as_const(*list))
        if (!known.contains(e.uid))
            there->append(e);
    std::stable_sort(there->begin(), there->end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });
    return there;
}

std::optional<Entry> CUnitHistory::full(const QString& uid) {
    // Station store first; the server is asked only when a lookup has already opened the
    // main-thread connection, and it is not opened here.
    if (auto e = local_.entry(uid))
        return e;
    if (shared_ && shared_->isOpen())
        return shared_->entry(uid);
    return std::nullopt;
}

std::optional<Entry> CUnitHistory::restorePoint(const QString& serial, const QDateTime& at, QString* why) {
    QString note;
    const auto list = lookup(serial, &note);
    if (!list) {
        if (why)
            *why = problem_.isEmpty() ? local_.error() : problem_;
        return std::nullopt;
    }
    const auto isRead = [](const Entry& e) { return e.action == QLatin1String(kRead) && e.hasContent; };
    // The list is newest first, so from is where the search for a read starts going back in time.
    int from = 0;
    if (at.isValid()) {
        // To the second: a time typed as shown names the read of that second.
        QDateTime until = at.toUTC();
        until.setTime(QTime(until.time().hour(), until.time().minute(), until.time().second()));
        until = until.addSecs(1);
        while (from < list->size() && !((*list)[from].time < until))
            ++from;
    } else {
        // Stops at the newest write; the search below starts on that write, which is no read, so
        // it finds the newest read older than it.
        while (from < list->size() && (*list)[from].action != QLatin1String(kWrite))
            ++from;
        if (from == list->size()) {
            if (why)
                *why = QStringLiteral("no write to unit %1 in the history").arg(serial);
            return std::nullopt;
        }
    }
    // Only reads with content count, and full() fetches that content and the changes.
    for (int i = from; i < list->size(); ++i)
        if (isRead((*list)[i]))
            return full((*list)[i].uid);
    if (why)
        *why = at.isValid() ? QStringLiteral("no read of unit %1 at or before %2 in the history").arg(serial, shownTime(at.toUTC()))
                            : QStringLiteral("no read of unit %1 before its latest write in the history").arg(serial);
    return std::nullopt;
}

std::optional<Entry> CUnitHistory::programmedElsewhere(const QString& serial) {
    const auto address = sharedAddress();
    // No usable address, or the sender finds the server unreachable: the server is not tried, so a
    // call costs no time-out while it is away.
    if (!address || !address->error.isEmpty() || sharedState() == Shared::Offline)
        return std::nullopt;
    if (!shared_)
        shared_ = std::make_unique<CHistoryStore>();
    if (!shared_->isOpen() && !shared_->openShared(*address, settings_.timeoutSeconds))
        return std::nullopt;
    auto found = shared_->programmedElsewhere(serial, settings_.station);
    // No entry and no error is just "none found"; an error closes the connection and queues a
    // send(), so the sender learns of a server that has gone as soon as possible.
    if (!found && !shared_->error().isEmpty()) {
        shared_->close();
        if (sender_)
            QMetaObject::invokeMethod(sender_, [s = sender_] { s->send(); }, Qt::QueuedConnection);
    }
    return found;
}

CUnitHistory::Shared CUnitHistory::sharedState() const {
    // No sender and no problem: no server is in use.
    if (!sender_ && problem_.isEmpty())
        return Shared::None;
    // No sender but a problem: Offline when an address is set (refused address or no station
    // store), else None.
    if (!sender_)
        return sharedAddress() ? Shared::Offline : Shared::None;
    return static_cast<Shared>(state_.load());
}

int CUnitHistory::waiting() const {
    return waiting_.load();
}

QString CUnitHistory::sharedShown() const {
    const auto address = sharedAddress();
    return address && address->error.isEmpty() ? address->shown() : QString();
}

// Without a usable server the problem text is the whole status, empty when nothing is wrong.
QString CUnitHistory::statusText() const {
    const auto address = sharedAddress();
    if (!address)
        return problem_;
    if (!address->error.isEmpty())
        return problem_;
    // waiting is -1 when the sender's station store is closed; qMax shows it as 0. Online with 3
    // waiting gives "History shared on ...: 3 entries being sent".
    const int n = qMax(0, waiting_.load());
    if (sharedState() == Shared::Online && n == 0)
        return QStringLiteral("History shared on %1").arg(address->shown());
    if (sharedState() == Shared::Online)
        return QStringLiteral("History shared on %1: %2 entries being sent").arg(address->shown()).arg(n);
    if (sharedState() == Shared::Connecting)
        return QStringLiteral("History server %1: connecting").arg(address->shown());
    return QStringLiteral("History server %1 not reachable: %2 entries kept on this station, sent when it is back")
        .arg(address->shown())
        .arg(n);
}

bool CUnitHistory::flush() {
    if (!sender_)
        return true;
    // Runs send() on the worker and waits for it, so it must not be called from the worker thread;
    // the wait lasts at most the server's time-out per open attempt plus the sending itself.
    QMetaObject::invokeMethod(sender_, [s = sender_] { s->send(); }, Qt::BlockingQueuedConnection);
    return sharedState() == Shared::Online && waiting_.load() == 0;
}

} // namespace history

#include "UnitHistory.moc"
