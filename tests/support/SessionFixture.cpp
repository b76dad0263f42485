/*
 * Provides helpers shared by the windowed and windowless connection tests: a core application
 * created once, a language file with one distinct text per key, event loops bounded by the
 * testwait limits, and a scripted unit that owns the master side of a raw pseudo-terminal pair.
 * ScriptedLine works on whatever connection lineConnection returns. It writes answers into the
 * master, waits until the exchange object has counted those bytes as received, and reads the
 * connection's commands back from the master. SessionTest builds a headless front and a session on
 * the unit's slave path, so the same scripted dialogue drives a session without a window.
 */
#include "SessionFixture.h"

#include "transport/Exchange.h"
#include "vartype/VTVector.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

QCoreApplication& ensureCoreApplication() {
    // An existing instance, such as the windowed fixture's QApplication, is reused, since a second
    // application object must not be created.
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        return *existing;
    }
    static int argc = 1;
    static char name[] = "test_connection_session";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

void writeTestLanguages(const QString& path) {
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<languages>\n<language name=\"DE\">\n");
    // Status labels 1 to 24 get the texts S1 to S24; for example, labelStatus7 holds S7, so a test
    // can tell which key a shown text came from.
    for (int i = 1; i <= 24; ++i) {
        xml += QStringLiteral("<labelStatus%1>S%1</labelStatus%1>\n").arg(i);
    }
    xml +=
        QStringLiteral("<labelTitel>Title</labelTitel>\n<labelTAGnr>TAG</labelTAGnr>\n"
                       "<labelProVariant>Pro</labelProVariant>\n<TabSheetTrivane>Trivane</TabSheetTrivane>\n"
                       "<labelMerida>Merida</labelMerida>\n<labelZEPRA>Zepra</labelZEPRA>\n"
                       "<SpeedButtonStart>Start</SpeedButtonStart>\n"
                       "<txtTestLoopStart>LoopStart</txtTestLoopStart>\n"
                       "<txtTestLoopActive>LoopActive</txtTestLoopActive>\n"
                       "<txtTestLoopEnded>LoopEnded</txtTestLoopEnded>\n"
                       "<txtNotAvailable>NotAvailable</txtNotAvailable>\n"
                       "<txtNoFeatures>NoFeatures</txtNoFeatures>\n"
                       "<txtFeatureUnknown>FeatureUnknown</txtFeatureUnknown>\n"
                       "</language>\n</languages>\n");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(xml.toUtf8());
    }
}

bool runEventsUntil(const std::function<bool()>& pred, int normalMs) {
    // The wait's length comes from testwait::limitMs. On timeout, ranOut is reported and the
    // predicate is tried once more, so a condition met on the last pass still counts.
    const int limit = testwait::limitMs(normalMs);
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() >= limit) {
            testwait::ranOut();
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the loop from spinning at full speed between event batches.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs events for a fixed time with no condition, for example to let a quiet period pass.
void runEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool runTicks(QTimer* timer, int n) {
    // An inactive timer never fires, so the call returns false at once instead of waiting out the
    // limit.
    if (!timer->isActive()) {
        return false;
    }
    int fired = 0;
    // The counting connection lives only for this call and is disconnected afterwards, so later
    // timeouts never touch the local fired counter.
    const QMetaObject::Connection counting = QObject::connect(timer, &QTimer::timeout, [&] { ++fired; });
    const bool done = runEventsUntil([&] { return fired >= n; });
    QObject::disconnect(counting);
    return done;
}

// ------------------------------------------------------------------ scripted unit

ScriptedUnit::ScriptedUnit() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed";
        return;
    }
    // The pair is put into raw mode so the line discipline neither echoes nor translates the CR LF
    // line ends in either direction.
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    // The slave descriptor stays open until destruction, so the master does not see a hangup while
    // the transfer engine has its own handle on the slave closed.
    slaveKeep_ = slave;
    slavePath_ = name;
}

ScriptedUnit::~ScriptedUnit() {
    if (slaveKeep_ >= 0) {
        ::close(slaveKeep_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

namespace {
// Reads from fd what arrives until `until` is in it or deadline passes.
std::string readFrom(int fd, const std::string& until, std::chrono::steady_clock::time_point deadline) {
    std::string got;
    // An empty target never matches, so the loop then reads until the deadline; readFor relies on
    // this to collect everything sent within its window.
    while (until.empty() || got.find(until) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            continue; // the deadline is checked above
        }
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A failed or empty read does not end the wait: the loop sleeps briefly and retries until
        // the deadline.
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}
} // namespace

std::string ScriptedUnit::readUntil(const std::string& until) {
    // An empty target returns at once without reading, whereas readFrom would read until the
    // deadline.
    if (until.empty()) {
        return {};
    }
    std::string got = readFrom(master_, until, testwait::deadline());
    // A timeout is reported through ranOut, but the partial bytes are still returned so the
    // caller's comparison shows what did arrive.
    if (got.find(until) == std::string::npos) {
        testwait::ranOut();
    }
    return got;
}

std::string ScriptedUnit::readFor(int ms) {
    return readFrom(master_, {}, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

void ScriptedUnit::send(const std::string& bytes) {
    std::size_t done = 0;
    // Partial writes are repeated until the whole answer reaches the master; a failed write
    // records a test failure and drops the rest.
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ADD_FAILURE() << "write to the pty master failed";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// ------------------------------------------------------------------ the line

namespace {
// Polls cond until it holds or the wait's limit passes.
bool pollUntil(const std::function<bool()>& cond) {
    const auto deadline = testwait::deadline();
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            testwait::ranOut();
            return cond();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

namespace {
CExchange* exchangeOf(const CConnection* connection) {
    return connection != nullptr ? connection->exchange() : nullptr;
}
} // namespace

// Holds once the exchange has counted at least n received bytes in total; a missing connection or
// exchange counts as not yet.
bool ScriptedLine::waitReceived(std::size_t n) {
    return pollUntil([&] {
        CExchange* exchange = exchangeOf(lineConnection());
        return exchange && exchange->ReceivedCount() >= n;
    });
}

bool ScriptedLine::waitTaken() {
    return pollUntil([&] {
        CExchange* exchange = exchangeOf(lineConnection());
        // Holds once nothing is pending in the exchange; with no exchange there is nothing to wait
        // for.
        return !exchange || !exchange->Pending();
    });
}

bool ScriptedLine::answer(const std::string& line) {
    CExchange* exchange = exchangeOf(lineConnection());
    // The count is taken before sending. For example, with 100 bytes received before, answering r
    // 0 plus CR LF (5 bytes) waits for a total of 105.
    const std::size_t before = exchange ? exchange->ReceivedCount() : 0;
    const std::string bytes = line + "\r\n";
    unit->send(bytes);
    return waitReceived(before + bytes.size());
}

void ScriptedLine::expectCommand(const std::string& line) {
    const std::string want = line + "\r\n";
    EXPECT_EQ(unit->readUntil(want), want);
}

// Returns what the connection sent since the last read: a marker line is queued behind everything
// already sent, the master is read up to it, and the marker is cut out. Without an exchange it
// simply reads for 50 ms.
std::string ScriptedLine::sentSinceLastRead() {
    CExchange* exchange = exchangeOf(lineConnection());
    if (!exchange) {
        return unit->readFor(50);
    }
    static const std::string kMarker = "<nothing was sent before this line>\r\n";
    CVTVector marker;
    marker.FromText("{'<nothing was sent before this line>'0dh 0ah}");
    // The marker can only be placed once no sequence is pending; otherwise a placeholder text is
    // returned so the test's message shows why.
    if (!waitTaken() || !exchange->PlaceSequence(marker)) {
        return "<a sequence still waits in the exchange object>";
    }
    std::string got = unit->readUntil(kMarker);
    const std::size_t at = got.find(kMarker);
    if (at == std::string::npos) {
        return got + "<the marker line did not arrive>";
    }
    got.erase(at, kMarker.size());
    return got;
}

// ------------------------------------------------------------------ session fixture

void SessionTest::SetUp() {
    ensureCoreApplication();
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeTestLanguages(dir.filePath(QStringLiteral("languages.xml")));
    unit = std::make_unique<ScriptedUnit>();
    // SetUp ends with a session already built on the unit's path, so a test calls makeSession only
    // for another baud mode or port.
    makeSession();
}

void SessionTest::TearDown() {
    // The connection is closed before the reset, since conn() reaches it through session.
    if (session) {
        conn().closeConnection();
    }
    session.reset();
    front.reset();
    unit.reset();
    QDir::setCurrent(previousDir);
}

// Replaces any current session: the old connection is closed, then the session and front are
// destroyed in the reverse of their creation order and rebuilt. The port defaults to the scripted
// unit's slave path.
void SessionTest::makeSession(bool highBaud, const std::optional<QString>& port) {
    if (session) {
        conn().closeConnection();
    }
    session.reset();
    front.reset();
    CHeadlessFront::Settings settings;
    settings.port = port.value_or(QString::fromStdString(unit->path()));
    settings.languageCode = QStringLiteral("DE"); // the test language file's one block
    settings.highBaud = highBaud;
    settings.sleeper = &sleeper;
    front = std::make_unique<CHeadlessFront>(settings);
    // Log lines accumulate in debug so tests can assert on them.
    front->logSink = [this](const std::string& line) { debug += line; };
    session = std::make_unique<CUnitSession>(*front, *front, nullptr);
    front->attach(*session);
}

// Plays the unit's side of connect and identify. Each answer is followed by one timer tick, which
// lets the connection process it and send the next command, in the order c 34, c 254, c 1b.
void ScriptedLine::answerUntilReady() {
    CConnection& c = *lineConnection();
    ASSERT_TRUE(answer("r 0"));
    c.timerTick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0 0012300001"));
    c.timerTick();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r 0 F0FF"));
    c.timerTick();
    expectCommand("c 1b");
    ASSERT_TRUE(answer("r 0 F6.04.17"));
    c.timerTick();
    // Read-all goes on with the next group: the unit refuses it, which ends it.
    if (c.state() == Conn::Busy) {
        ASSERT_NE(unit->readUntil("\r\n"), "");
        ASSERT_TRUE(answer("r 1"));
        c.timerTick();
    }
    // Ready, with no outstanding function and read-all step 0, is the state bringToReady promises
    // its callers.
    ASSERT_EQ(c.state(), Conn::Ready);
    ASSERT_EQ(c.outstanding().function, 0);
    ASSERT_EQ(c.readAllStep(), 0);
}

void SessionTest::startLowBaud() {
    // Start in low baud requires a front built without high baud, otherwise the first command
    // would not be c 9 at this speed.
    ASSERT_FALSE(front->highBaud());
    pressStart();
    ASSERT_EQ(conn().state(), Conn::Connecting);
    ASSERT_TRUE(conn().exchange() != nullptr);
    expectCommand("c 9");
}

void SessionTest::bringToReady() {
    startLowBaud();
    answerUntilReady();
}
