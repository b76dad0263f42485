#include "PgServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A port nobody listens on now (the kernel's choice for port 0).
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

const passwd* serverUser() {
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

} // namespace

TPgServer::TPgServer() : bin_(programFolder()) {}

TPgServer::~TPgServer() {
    stop();
    if (!root_.isEmpty())
        QDir(root_).removeRecursively();
}

QString TPgServer::programFolder() {
    QVersionNumber best;
    QString folder;
    for (const QString& version : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
        const QVersionNumber v = QVersionNumber::fromString(version);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable() && v > best) {
            best = v;
            folder = bin;
        }
    }
    return folder;
}

bool TPgServer::run(const QString& program, const QStringList& args, QString* why, int ms) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList line = args;
    QString exe = bin_ + QLatin1Char('/') + program;
    if (const passwd* user = serverUser()) {
        // The server's programs refuse root: run them as the cluster's owner.
        line = QStringList{QStringLiteral("--reuid=%1").arg(user->pw_uid), QStringLiteral("--regid=%1").arg(user->pw_gid),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), exe} +
               args;
        exe = QStringLiteral("setpriv");
    }
    p.setWorkingDirectory(root_);
    p.start(exe, line);
    if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        if (why)
            *why = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool TPgServer::start(QString* why) {
    if (bin_.isEmpty()) {
        if (why)
            *why = QStringLiteral("PostgreSQL's server programs are not installed");
        return false;
    }
    if (running_)
        return true;
    if (!made_) {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/tarvo-pg-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            if (why)
                *why = QStringLiteral("no temporary folder");
            return false;
        }
        root_ = QString::fromLocal8Bit(pattern);
        if (const passwd* user = serverUser()) {
            if (::chown(pattern.constData(), user->pw_uid, user->pw_gid) != 0) {
                if (why)
                    *why = QStringLiteral("cannot give %1 to nobody").arg(root_);
                return false;
            }
        }
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), root_ + QStringLiteral("/data"), QStringLiteral("-U"), QStringLiteral("tarvo"),
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
                 why))
            return false;
        port_ = freePort();
        made_ = true;
    }
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port_).arg(root_);
    if (!run(QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), root_ + QStringLiteral("/data"), QStringLiteral("-l"), root_ + QStringLiteral("/log"),
              QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
              QStringLiteral("start")},
             why))
        return false;
    running_ = true;
    return createDatabase(why);
}

bool TPgServer::createDatabase(QString* why) {
    const QString name = QStringLiteral("pg-setup-%1").arg(port_);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port_);
        db.setUserName(QStringLiteral("tarvo"));
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            ok = false;
            if (why)
                *why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'history'")) && !q.next() &&
                !q.exec(QStringLiteral("CREATE DATABASE history"))) {
                ok = false;
                if (why)
                    *why = q.lastError().text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool TPgServer::stop(QString* why) {
    if (!running_)
        return true;
    running_ = false;
    return run(QStringLiteral("pg_ctl"),
               {QStringLiteral("-D"), root_ + QStringLiteral("/data"), QStringLiteral("-w"), QStringLiteral("-m"),
                QStringLiteral("fast"), QStringLiteral("stop")},
               why);
}

QString TPgServer::uri() const {
    return QStringLiteral("postgresql://tarvo@127.0.0.1:%1/history").arg(port_);
}
