#pragma once
// A throw-away PostgreSQL cluster for the shared history's tests: initdb and
// pg_ctl of Debian's server packages, on a free port of 127.0.0.1, in a
// temporary folder, trusting local connections. The server refuses to run
// as root, so under root the cluster is made and run as "nobody".

#include <QString>
#include <QStringList>

class TPgServer {
public:
    TPgServer();
    ~TPgServer();
    TPgServer(const TPgServer&) = delete;
    TPgServer& operator=(const TPgServer&) = delete;

    // The folder of initdb and pg_ctl (the newest installed version), empty
    // when the server programs are not installed.
    static QString programFolder();

    // Makes the cluster (first time) and starts it; the database "history"
    // exists afterwards. why: what failed.
    bool start(QString* why);
    bool stop(QString* why = nullptr);
    bool running() const { return running_; }
    // postgresql://tarvo@127.0.0.1:PORT/history
    QString uri() const;
    int port() const { return port_; }

private:
    bool run(const QString& program, const QStringList& args, QString* why, int ms = 120000);
    bool createDatabase(QString* why);

    QString bin_;
    QString root_; // the cluster's folder (owned by the server's user)
    int port_ = 0;
    bool made_ = false;
    bool running_ = false;
};
