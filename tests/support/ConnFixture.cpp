#include "ConnFixture.h"

#include "transport/Exchange.h"
#include "vartype/VTVector.h"

#include <QApplication>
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

namespace {
QApplication* application() {
    static int argc = 1;
    static char name[] = "test_connection";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}
} // namespace

void writeTestLanguages(const QString& path) {
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<languages>\n<language name=\"DE\">\n");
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
    const int limit = testwait::limitMs(normalMs);
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() >= limit) {
            testwait::ranOut();
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void runEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool runTicks(QTimer* timer, int n) {
    if (!timer->isActive()) {
        return false;
    }
    int fired = 0;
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
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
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
    if (until.empty()) {
        return {};
    }
    std::string got = readFrom(master_, until, testwait::deadline());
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
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ADD_FAILURE() << "write to the pty master failed";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// ------------------------------------------------------------------ fixture

void ConnTest::SetUp() {
    application();
    ASSERT_TRUE(dir.isValid());
    previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeTestLanguages(dir.filePath(QStringLiteral("languages.xml")));
    unit = std::make_unique<ScriptedUnit>();
}

void ConnTest::TearDown() {
    if (form) {
        conn().closeConnection();
        form.reset();
    }
    unit.reset();
    QDir::setCurrent(previousDir);
}

void ConnTest::makeForm(const QStringList& args) {
    form = std::make_unique<TFormMain>(args);
    form->sleeper = &sleeper;
    form->portChosen = true; // the port list must not replace the pty path
    form->ui.ComboBoxComPort->setEnabled(true);
    form->ui.ComboBoxComPort->setEditText(QString::fromStdString(unit->path()));
    form->ui.SpeedButtonStart->setEnabled(true);
    // The technician confirms every factory reset (no modal dialog in tests).
    form->confirmReset = [](const TResetQuestion&) { return true; };
}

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

bool ConnTest::waitReceived(std::size_t n) {
    return pollUntil([&] {
        CExchange* exchange = form->connection->exchange();
        return exchange && exchange->ReceivedCount() >= n;
    });
}

bool ConnTest::waitTaken() {
    return pollUntil([&] {
        CExchange* exchange = form->connection->exchange();
        return !exchange || !exchange->Pending();
    });
}

bool ConnTest::answer(const std::string& line) {
    const std::size_t before =
        form->connection->exchange() ? form->connection->exchange()->ReceivedCount() : 0;
    const std::string bytes = line + "\r\n";
    unit->send(bytes);
    return waitReceived(before + bytes.size());
}

void ConnTest::expectCommand(const std::string& line) {
    const std::string want = line + "\r\n";
    EXPECT_EQ(unit->readUntil(want), want);
}

std::string ConnTest::sentSinceLastRead() {
    CExchange* exchange = form ? form->connection->exchange() : nullptr;
    if (!exchange) {
        return unit->readFor(50);
    }
    static const std::string kMarker = "<nothing was sent before this line>\r\n";
    CVTVector marker;
    marker.FromText("{'<nothing was sent before this line>'0dh 0ah}");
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

void ConnTest::startLowBaud() {
    form->highBaud = false;
    form->ui.SpeedButtonStart->click();
    ASSERT_EQ(form->connection->state(), Conn::Connecting);
    ASSERT_TRUE(form->connection->exchange() != nullptr);
    expectCommand("c 9");
}

void ConnTest::bringToReady() {
    startLowBaud();
    ASSERT_TRUE(answer("r 0"));
    tick();
    expectCommand("c 34");
    ASSERT_TRUE(answer("r 0 0012300001"));
    tick();
    expectCommand("c 254");
    ASSERT_TRUE(answer("r 0 F0FF"));
    tick();
    expectCommand("c 1b");
    ASSERT_TRUE(answer("r 0 F6.04.17"));
    tick();
    // Read-all goes on with the groups the window has: the unit refuses the
    // next one, which ends it.
    if (form->connection->state() == Conn::Busy) {
        ASSERT_NE(unit->readUntil("\r\n"), "");
        ASSERT_TRUE(answer("r 1"));
        tick();
    }
    ASSERT_EQ(form->connection->state(), Conn::Ready);
    ASSERT_EQ(form->connection->outstanding().function, 0);
    ASSERT_EQ(form->connection->readAllStep(), 0);
}

std::string ConnTest::debugText() const {
    return form->ui.RichEditDebug->toPlainText().toStdString();
}

std::string ConnTest::manualText() const {
    return form->ui.RichEditManualAnswer->toPlainText().toStdString();
}
