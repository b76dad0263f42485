/*
 * Runs one TProductionRun per adapter and joins them into one station. Each port holds its session
 * (made here from the base settings, or handed in by addSession()), its run and a running flag.
 * start() gathers the known and requested ports, checks that each can be opened, makes a fresh
 * shared ledger and starts every port's run on it; addPort() starts one more port, or an ended one
 * again, while the station runs. Each run's signals are passed on with the port's index, and
 * portFinished() emits finished once no port is running.
 */
#include "app/ProductionStation.h"
#include "app/BatchRun.h"
#include "session/UnitSession.h"


struct TProductionStation::Port {
    QString path;
    // A port of the station's own: its front and session (null for a
    // session made elsewhere). The run goes first, then its session.
    std::unique_ptr<CHeadlessFront> front;
    std::unique_ptr<CUnitSession> ownSession;
    // Points at ownSession or at a session handed in by addSession(); an outside session is never
    // deleted here.
    CUnitSession* session = nullptr;
    std::unique_ptr<TProductionRun> run;
    // Set by startPort(), cleared only in portFinished().
    bool running = false;
};

TProductionStation::TProductionStation(const CHeadlessFront::Settings& base, QObject* parent)
    : QObject(parent), m_base(base) {}

// Here, where a port is a complete type; each port's run goes before its session.
TProductionStation::~TProductionStation() = default;

// Ports are matched by path; -1 when none matches.
int TProductionStation::indexOf(const QString& port) const {
    for (std::size_t i = 0; i < m_ports.size(); ++i)
        if (m_ports[i]->path == port)
            return static_cast<int>(i);
    return -1;
}

// Ports are only appended, so a port's index never changes and the lambdas below can keep it by
// value.
TProductionStation::Port& TProductionStation::newPort(const QString& path, CUnitSession* session) {
    auto port = std::make_unique<Port>();
    port->path = path;
    if (session == nullptr) {
        CHeadlessFront::Settings settings = m_base;
        settings.port = path;
        port->front = std::make_unique<CHeadlessFront>(settings);
        port->ownSession = std::make_unique<CUnitSession>(*port->front, *port->front, nullptr);
        port->front->attach(*port->ownSession);
        session = port->ownSession.get();
    }
    port->session = session;
    port->run = std::make_unique<TProductionRun>(*session);
    // The index the port is about to take at the end of m_ports.
    const int index = static_cast<int>(m_ports.size());
    TProductionRun* run = port->run.get();
    connect(run, &TProductionRun::waitingForUnit, this,
            [this, index](bool same, const QString& serial) { emit waitingForUnit(index, same, serial); });
    connect(run, &TProductionRun::unitStarted, this,
            [this, index](const TUnitRound::Identity& identity) { emit unitStarted(index, identity); });
    connect(run, &TProductionRun::progress, this, [this, index](const QString& text) { emit progress(index, text); });
    connect(run, &TProductionRun::phaseChanged, this,
            [this, index](TUnitRound::Phase phase) { emit phaseChanged(index, phase); });
    connect(run, &TProductionRun::unitRecorded, this,
            [this, index](const TProductionRun::Record& record) { emit unitRecorded(index, record); });
    connect(run, &TProductionRun::finished, this, [this, index] { portFinished(index); });
    m_ports.push_back(std::move(port));
    return *m_ports.back();
}

void TProductionStation::addSession(CUnitSession& session, const QString& port) {
    // Ignored while running or when the path has a port already, so one path never gets two
    // sessions.
    if (!m_running && indexOf(port) < 0)
        newPort(port, &session);
}

bool TProductionStation::start(const TProductionRun::Settings& settings, const QStringList& ports) {
    m_error.clear();
    if (m_running) {
        m_error = QStringLiteral("A production run is already under way.");
        return false;
    }
    // Known ports first, in their order, then requested ones not yet known: e.g. known [A] and
    // requested [B, A] give [A, B].
    QStringList all;
    for (const auto& p : m_ports)
        all << p->path;
    for (const QString& port : ports)
        if (!all.contains(port))
            all << port;
    if (all.isEmpty()) {
        m_error = QStringLiteral("No port to program on.");
        return false;
    }
    // Every port is checked before any unit is touched.
    for (const QString& port : all) {
        QString reason;
        if (!canOpenPort(port, &reason)) {
            m_error = reason;
            return false;
        }
    }
    for (const QString& port : all)
        if (indexOf(port) < 0)
            newPort(port, nullptr);
    m_settings = settings;
    delete m_ledger;
    // A new ledger per start, so the serial numbers and count of an earlier run do not carry over.
    m_ledger = new TProductionLedger(settings.outputDir, settings.count, this);
    for (int i = 0; i < portCount(); ++i) {
        if (!startPort(i)) {
            // The template or the folder: the same for every port.
            stop();
            return false;
        }
    }
    m_running = true;
    return true;
}

bool TProductionStation::startPort(int index) {
    Port& port = *m_ports[static_cast<std::size_t>(index)];
    // The run takes its folder and count from the shared ledger; only the port name differs per
    // port.
    TProductionRun::Settings settings = m_settings;
    settings.port = port.path;
    if (!port.run->start(settings, m_ledger)) {
        m_error = port.run->error();
        return false;
    }
    port.running = true;
    return true;
}

bool TProductionStation::addPort(const QString& path) {
    m_error.clear();
    if (!m_running) {
        m_error = QStringLiteral("No production run is under way.");
        return false;
    }
    int index = indexOf(path);
    // An ended port keeps its index and is started again on it, so its signals keep naming the
    // same port.
    if (index >= 0 && m_ports[static_cast<std::size_t>(index)]->running) {
        m_error = QStringLiteral("%1 is programming already.").arg(path);
        return false;
    }
    QString reason;
    if (!canOpenPort(path, &reason)) {
        m_error = reason;
        return false;
    }
    if (index < 0) {
        newPort(path, nullptr);
        index = portCount() - 1;
    }
    return startPort(index);
}

void TProductionStation::stop() {
    // Ports that have ended are left alone; the same holds for interruptUnits() and abortUnits().
    for (auto& p : m_ports)
        if (p->running)
            p->run->stop();
}

void TProductionStation::interruptUnits() {
    for (auto& p : m_ports)
        if (p->running)
            p->run->interruptUnit();
}

void TProductionStation::abortUnits() {
    for (auto& p : m_ports)
        if (p->running)
            p->run->abortUnit();
}

void TProductionStation::programAgain(int index) {
    if (index >= 0 && index < portCount())
        m_ports[static_cast<std::size_t>(index)]->run->programAgain();
}

bool TProductionStation::running() const {
    return m_running;
}

QString TProductionStation::portName(int index) const {
    return index >= 0 && index < portCount() ? m_ports[static_cast<std::size_t>(index)]->path : QString();
}

TProductionRun* TProductionStation::run(int index) const {
    return index >= 0 && index < portCount() ? m_ports[static_cast<std::size_t>(index)]->run.get() : nullptr;
}

CUnitSession* TProductionStation::session(int index) const {
    return index >= 0 && index < portCount() ? m_ports[static_cast<std::size_t>(index)]->session : nullptr;
}

TProductionRun::Counts TProductionStation::counts() const {
    // Ended ports are included: each run keeps its counts until it is started again.
    TProductionRun::Counts sum;
    for (const auto& p : m_ports) {
        const TProductionRun::Counts& c = p->run->counts();
        sum.done += c.done;
        sum.failed += c.failed;
        sum.lost += c.lost;
    }
    return sum;
}

void TProductionStation::portFinished(int index) {
    Port& port = *m_ports[static_cast<std::size_t>(index)];
    // A port reports its end only once, even if its run emits finished again.
    if (!port.running)
        return;
    port.running = false;
    emit portEnded(index, port.run->error());
    // During a failed start() the station never ran: ports that end report portEnded only.
    if (!m_running)
        return;
    for (const auto& p : m_ports)
        if (p->running)
            return;
    m_running = false;
    emit finished();
}
