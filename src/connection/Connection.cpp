// The connection controller: Start button, opening and closing the port,
// and the state machine of the 100 ms tick.
#include "connection/Connection.h"

#include "app/DebugLog.h"
#include "connection/ChainProgress.h"
#include "connection/ConnectionWindow.h"
#include "connection/FunctionIds.h"
#include "connection/Identification.h"
#include "connection/ReadAll.h"
#include "transport/TransferEngine.h"
#include "transport/Exchange.h"
#include "transport/TerminalLoader.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace conn;

namespace {
constexpr int kAnswerCapacity = 200;
constexpr int kResetTimeoutTicks = 20;
constexpr int kConnectRetryTicks = 5;
constexpr int kFirstWakeUpTick = 6;
constexpr int kLastWakeUpTick = 11;
// The answers one attempt can leave owing: the wake-up, three "C 4" and the
// serial read.
constexpr int kMostAnswersOwed = 5;
constexpr const char* kGiveUpText = "The unit does not take the command; please restart it and connect again.";
// The window closing waits this long for the unit to answer the disconnect
// request, and for a pause under way to end.
constexpr int kClosingWaitMs = 5000;
} // namespace

CConnection::CConnection(std::unique_ptr<IConnectionWindow> window, QObject* parent)
    : CConnection(*window, parent) {
    m_ownWindow = std::move(window);
}

CConnection::CConnection(IConnectionWindow& window, QObject* parent)
    : QObject(parent), makerEmc(kMakerEmc), m_window(window) {
    setObjectName(QStringLiteral("CConnection"));
    m_progress = new CChainProgress(m_window, this);
    // The wake-up schedule and the time-outs are counted in ticks: keep them
    // on the 100 ms grid instead of the coarse timer's 5 % slack.
    m_window.tick().setTimerType(Qt::PreciseTimer);
    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setSingleShot(true);
    m_pauseTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pauseTimer, &QTimer::timeout, this, &CConnection::wake);
}

CConnection::~CConnection() = default;

// ------------------------------------------------------------------ pauses

void CConnection::after(int ms, std::function<void()> then) {
    const int pause = m_window.pauseMs(ms);
    if (pause <= 0) {
        then();
        return;
    }
    if (!m_startSeen) {
        m_startSeen = m_window.startDown();
    }
    m_asleep = true;
    m_resume.push_back(std::move(then));
    m_pauseTimer->start(pause);
}

void CConnection::whenAwake(std::function<void()> then) {
    if (m_asleep) {
        m_resume.push_back(std::move(then));
    } else {
        then();
    }
}

bool CConnection::deferWhileAsleep(std::function<void()> call) {
    if (!m_asleep) {
        return false;
    }
    m_deferred.push_back(std::move(call));
    return true;
}

void CConnection::wake() {
    m_asleep = false;
    std::deque<std::function<void()>> rest;
    rest.swap(m_resume);
    while (!rest.empty()) {
        const std::function<void()> next = std::move(rest.front());
        rest.pop_front();
        next();
        if (m_asleep) {
            // It paused again: the rest follows that pause.
            for (auto& r : rest) {
                m_resume.push_back(std::move(r));
            }
            return;
        }
    }
    // A blocking wait left the tick overdue, and it fired right after the
    // wait; the ticks of a pause were not taken, so one follows it now, and
    // the next a whole tick later.
    if (m_tickMissed) {
        m_tickMissed = false;
        if (m_window.tick().isActive()) {
            m_window.tick().start();
            timerTick();
            if (m_asleep) {
                return;
            }
        }
    }
    while (!m_deferred.empty()) {
        const std::function<void()> call = std::move(m_deferred.front());
        m_deferred.pop_front();
        call();
        if (m_asleep) {
            return;
        }
    }
    m_startSeen.reset();
}

void CConnection::runEventLoopUntil(const std::function<bool()>& done, int ms) {
    if (ms <= 0 || done()) {
        return;
    }
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    limit.start(ms);
    poll.start(10);
    loop.exec();
}

bool CConnection::startIsDown() const {
    return m_startSeen ? *m_startSeen : m_window.startDown();
}

void CConnection::endGroupCommands() {
    m_groupReading = false;
    m_groupWriting = false;
}

int32_t CConnection::now() const {
    return m_window.logTime();
}

void CConnection::log(const std::string& text) {
    m_window.debugLog(text);
}

void CConnection::emptyAnswerBuffer(bool zero) {
    logNotStored();
    if (zero) {
        std::memset(m_answer, 0, sizeof m_answer);
    }
    m_answerLength = 0;
    m_answer[0] = '\0';
}

void CConnection::stopChainsAfterAnswer() {
    if (deferWhileAsleep([this] { stopChainsAfterAnswer(); })) {
        return;
    }
    if (m_readAllStep != 0 || m_writeAllStepsLeft != 0 || m_readingBack)
        m_stopChainsAsked = true;
}

void CConnection::endChains() {
    m_stopChainsAsked = false;
    m_readAllStep = 0;
    m_writeAllStepsLeft = 0;
    endGroupCommands();
    m_writeOutstanding = 0;
    m_singleWrite = 0;
    stopReadBack(m_readBackCurrent);
}

void CConnection::returnToIdle(bool zeroBuffer) {
    m_state = Conn::Idle;
    m_refusedCommand = 0;
    m_connectOwed = 0;
    m_staleAnswers = 0;
    if (m_readAllStep != 0 || m_writeAllStepsLeft != 0) {
        m_progress->stoppedAt(m_command.function);
    }
    m_command.function = 0;
    emptyAnswerBuffer(zeroBuffer);
    endChains();
    m_progress->finish();
    finishReadBackIfIdle();
    // Without a unit there is nothing to write to: an answer that came in
    // while the connection ended (a busy number, say) may have marked a
    // group, and no write button stays enabled while Idle. A file loaded
    // afterwards marks its groups again.
    for (const auto& [id, writer] : m_writers) {
        for (const char* button : {writer.button(false), writer.button(true)}) {
            if (button != nullptr) {
                m_window.clearWriteMark(button);
            }
        }
    }
    emit connectionEnded();
}

// The connection ended by itself and will not come back: Start is released,
// and the reason stays in the status bar in red.
void CConnection::releaseStart(const QString& redText) {
    m_window.releaseStart();
    m_window.setStartText(m_window.startCaption());
    m_window.setViewSwitchEnabled(true);
    m_window.setStatus(redText, StatusColour::Red);
}

void CConnection::showElapsed() {
    m_window.setStatusText(m_window.text(TextKey::labelStatus15) + QStringLiteral(": ") +
                           QString::asprintf("%d00", m_ticks) + QStringLiteral(" ms"));
}

// ------------------------------------------------------------------ Start button

void CConnection::startClick() {
    const bool down = m_window.startDown();
    if (m_asleep) {
        // Delivered after the pause, with Start's state of now.
        m_deferred.push_back([this, down] {
            m_startSeen = down;
            startChanged(down);
        });
        return;
    }
    if (m_startSeen) {
        m_startSeen = down; // a change made while the deferred calls run
    }
    startChanged(down);
}

void CConnection::startChanged(bool down) {
    auto& f = m_window;
    if (m_windowClosing) {
        return;
    }
    m_ticks = 0;
    if (!down && (m_state == Conn::Waking || m_state == Conn::Connecting || m_state == Conn::Busy)) {
        startReleased();
        f.setProgrammerResetEnabled(!f.highBaud());
        return;
    }
    if (down && m_state == Conn::Idle) {
        m_connectOwed = 0;
        m_staleAnswers = 0;
    }
    if (f.highBaud()) {
        if (down && m_state == Conn::Idle) {
            f.setStatusText(f.text(TextKey::labelStatus15));
            f.setStartText(f.text(TextKey::labelStatus12));
            m_state = Conn::Waking;
            m_command.retriesLeft = 3;
            f.tick().start();
            m_command.function = FnConnect;
            f.setViewSwitchEnabled(false);
            f.showStartPage();
        } else if (!down && m_state == Conn::Ready) {
            disconnectRequest();
            f.setStartTextBeside(false);
        }
        f.setProgrammerResetEnabled(false);
        return;
    }
    if (down && m_state == Conn::Idle) {
        openConnection();
        // Connecting from here on: whatever looks at the state during the
        // pause sees what it saw right after the blocking wait (a caller
        // that pressed Start finds the attempt under way, not Idle).
        m_state = Conn::Connecting;
        after(200, [this] {
            auto& f = m_window;
            m_command.function = FnConnect;
            sendConnectCommand(cmd::ConnectFirst);
            f.setStartTextBeside(true);
            f.setProgrammerResetEnabled(false);
        });
    } else if (down && m_state == Conn::Connecting) {
        // (The button no longer comes here: released while Connecting, the
        // attempt ends at once, and the next press starts a fresh one.)
        closeConnection();
        after(500, [this] {
            openConnection();
            after(200, [this] {
                auto& f = m_window;
                sendConnectCommand(cmd::ConnectAgain);
                f.setStatusText(f.text(TextKey::labelStatus11));
                m_command.function = FnConnect;
            });
        });
    } else if (!down && m_state == Conn::Ready) {
        disconnectRequest();
        f.setStartTextBeside(false);
        f.setProgrammerResetEnabled(true);
    }
}

// Start released before the unit is Ready, or while a command is out: the
// window must never end up connected with the button up (the next press would
// do nothing). Before the unit has answered the connect command the attempt
// simply ends: port closed, Idle. Once it has answered (identification under
// way, or a command out) the unit is in service mode and is told to leave it:
// the disconnect request at once, whose answer (any line) or time-out closes
// the port. A command that was out is given up, and so are read-all and
// write-all.
void CConnection::startReleased() {
    auto& f = m_window;
    f.setStartTextBeside(false);
    const bool unitAnswered =
        m_state == Conn::Busy || (m_state == Conn::Connecting && m_command.function != FnConnect);
    if (unitAnswered && m_exchange) {
        if (m_readAllStep != 0 || m_writeAllStepsLeft != 0) {
            m_progress->stoppedAt(m_command.function);
        }
        endChains();
        emptyAnswerBuffer();
        disconnectRequest();
        return;
    }
    closeConnection();
    returnToIdle();
    f.setStartText(f.startCaption());
    f.setStatus(f.text(TextKey::labelStatus13), StatusColour::Window);
    f.setViewSwitchEnabled(true);
}

void CConnection::disconnectRequest() {
    m_state = Conn::Closing;
    m_command.function = FnDisconnect;
    sendSequence(cmd::Disconnect);
    m_window.setStatus(m_window.text(TextKey::labelStatus3), StatusColour::Yellow);
}

// The window closes. A pause under way ends first, with what follows it and
// the calls that waited for it (a blocking wait held the close back as
// well). While connected, the unit is told to leave service mode: its answer
// (or the answer time-out, counted from the request) returns the connection
// to Idle, which ends the wait early; the event loop runs meanwhile. Start
// stays down, but nothing connects again once the window closes.
void CConnection::windowClosing() {
    auto& f = m_window;
    runEventLoopUntil([this] { return !m_asleep; }, kClosingWaitMs);
    if (startIsDown() && m_state == Conn::Ready) {
        m_windowClosing = true;
        disconnectRequest();
        f.setStartTextBeside(false);
        const int wait = f.pauseMs(kClosingWaitMs);
        if (wait > 0) {
            m_ticks = 0;
            runEventLoopUntil([this] { return m_state == Conn::Idle && !m_asleep; }, wait);
        }
    }
    m_windowClosing = true;
    closeConnection();
}

void CConnection::programmerResClick() {
    if (deferWhileAsleep([this] { programmerResClick(); }) || m_windowClosing) {
        return;
    }
    openConnection();
    after(200, [this] { sendSequence(cmd::ConnectFirst); });
}

// ------------------------------------------------------------------ open and close

void CConnection::openConnection() {
    auto& f = m_window;
    // A second open while a connection exists would destroy objects that the
    // running worker still uses: close the old connection first.
    if (m_engine || m_loader || m_exchange) {
        closeConnection();
    }
    m_exchange = std::make_unique<CExchange>();
    const bool highBaud = f.highBaud(); // the worker asks once, right after the start
    m_loader = std::make_unique<CTerminalLoader>([highBaud] { return highBaud; });
    m_engine = std::make_unique<CTransferEngine>(f.sleeper());
    m_loader->Attach(nullptr, m_exchange.get());
    const QByteArray port = f.portName().toLocal8Bit();
    const int result = m_engine->Start(m_loader.get(), port.constData());
    m_startResult = result;
    if (result != 0) {
        m_engine.reset();
        m_loader.reset();
        m_exchange.reset();
    }
    // Also after a failed start: the next tick finds no connection objects and
    // returns to Idle with the reason (the 9600-baud Start runs with the timer off).
    f.tick().start();
    log(LogLine::portOpened(now(), m_ticks, result == 0));
}

void CConnection::closeConnection() {
    auto& f = m_window;
    f.tick().stop();
    if (m_engine) {
        while (!m_engine->Stop(true)) {
            std::fputs("Wait on terminate\n", stderr);
        }
        m_engine.reset();
    }
    m_loader.reset();
    if (m_exchange) {
        m_exchange.reset();
        log(LogLine::portClosed(now(), m_ticks));
    }
}

// A run that ended by itself (the port could not be opened) or lost its port
// (read or write failed: adapter pulled out) is reported at once instead of
// waiting for the answer time-out, and the connection returns to Idle with
// the Start button up: reconnecting to a port that is not there would only
// repeat the failure.
bool CConnection::engineFault() {
    auto& f = m_window;
    if (!m_engine) {
        return false;
    }
    const int status = m_engine->status.load();
    const bool ended = m_engine->Finished() && status != CTransferEngine::Terminated;
    if (!ended && status != CTransferEngine::Com_Send_Error) {
        return false;
    }
    QString message = f.programText(status == CTransferEngine::Com_Open_Error   ? "txtPortOpenError"
                                    : status == CTransferEngine::Com_Send_Error ? "txtPortSendError"
                                                                              : "txtPortError",
                                    CTransferEngine::StatusText(status));
    const std::string reason = m_engine->LastError();
    if (!reason.empty()) {
        const bool notSerial = m_engine->LastErrno() == ENOTTY || m_engine->LastErrno() == ENODEV;
        message += QStringLiteral(" (") +
                   (notSerial ? f.programText("txtNotSerialDevice", reason.c_str())
                              : QString::fromLocal8Bit(reason.c_str())) +
                   QStringLiteral(")");
    }
    if (m_engine->LastErrno() == EACCES || m_engine->LastErrno() == EPERM) {
        message += QStringLiteral(" - ") + f.programText("txtPortNeedsDialout",
                                                         "the user must be in the group dialout: sudo adduser "
                                                         "$USER dialout, then log in again");
    }
    char head[64];
    std::snprintf(head, sizeof head, "%d[%d]: status=%d", now(), m_ticks, status);
    log(std::string(head) + " ===== PORT error: " + message.toLocal8Bit().toStdString() + "\n");
    closeConnection();
    returnToIdle();
    releaseStart(message);
    return true;
}

// ------------------------------------------------------------------ the tick

void CConnection::timerTick() {
    auto& f = m_window;
    if (m_asleep) {
        m_tickMissed = true;
        return;
    }
    const bool testLoopShown = f.testLoopShown();

    // 1. Port choice while no adapter of the expected kind was found.
    if (m_state == Conn::Idle) {
        f.idleTick();
    }
    // A run that ended by itself is reported on the next tick, in any state.
    if (m_exchange && engineFault()) {
        return;
    }
    // 2. Waking, early steps: the port is opened on the first tick.
    if (m_state == Conn::Waking && m_ticks <= 1) {
        m_ticks += 1;
        if (m_ticks == 1) {
            openConnection();
        }
        showElapsed();
        return;
    }
    // 3. No connection objects.
    if (!m_exchange) {
        // The engine could not be started: nothing will ever answer. Return to
        // Idle with the Start button usable instead of waiting forever.
        if (m_state != Conn::Idle) {
            returnToIdle();
            f.tick().stop();
            releaseStart(QString::fromLatin1(CTransferEngine::StatusText(m_startResult)));
        }
        return;
    }
    // 4. Waking, later steps: the wake-up sequence, one piece per tick.
    if (m_state == Conn::Waking) {
        if (m_ticks <= kLastWakeUpTick) {
            showElapsed();
            m_ticks += 1;
            const std::string_view step = wakeUpStep(m_ticks);
            if (m_ticks == kFirstWakeUpTick) {
                m_connectOwed += 1; // the wake-up is one command line, from its first piece
            }
            if (!step.empty()) {
                sendSequence(step);
            }
            return;
        }
        log(LogLine::timeoutPre(now(), m_ticks, m_state));
        m_ticks = 0;
        m_state = Conn::Connecting;
        return;
    }
    // 5. Count ticks up to the answer time-out.
    if (m_ticks < kAnswerTimeoutTicks) {
        m_ticks += 1;
    }
    // 6. Connect retry.
    if (m_state == Conn::Connecting && m_ticks >= kConnectRetryTicks) {
        if (m_command.retriesLeft > 0) {
            log(LogLine::timeoutRetry(now(), m_ticks, m_state));
            m_command.retriesLeft -= 1;
            if (m_ticks == kConnectRetryTicks) {
                sendConnectCommand(cmd::ConnectRetry);
            } else {
                closeConnection();
                f.tick().start();
                m_state = Conn::Waking;
            }
            m_ticks = 0;
            emptyAnswerBuffer();
            return;
        }
        f.setStatusText(f.text(TextKey::labelStatus18));
    }
    // 7. Reset time-out: Busy without a command (after a factory reset).
    if (m_state == Conn::Busy && m_command.function == 0 && m_ticks == kResetTimeoutTicks && !testLoopShown) {
        log(LogLine::timeoutReset(now(), m_ticks));
        m_ticks = 0;
        m_state = Conn::Ready;
        emptyAnswerBuffer();
        submitCommand(cmd::SerialNumberRead, FnSerialNumber);
        return;
    }
    // 8. Answer time-out. The test loop's command is answered only when the
    // loop ends, so it does not time out; a disconnect request does (Start
    // released during the loop must not leave the window in Closing for good).
    if ((m_state == Conn::Connecting || m_state == Conn::Closing || m_state == Conn::Busy) &&
        m_ticks >= kAnswerTimeoutTicks && (!testLoopShown || m_state == Conn::Closing)) {
        log(LogLine::timeout(now(), m_ticks, m_state));
        emit answerTimedOut(m_command.function);
        const int owed = answersStillOwed();
        connectionEnd(f.text(TextKey::labelStatus4), false);
        // The unit may still answer what this connection sent: on the next
        // attempt those answers come first. (At most what one attempt leaves:
        // a unit that stays silent attempt after attempt owes no more.)
        whenAwake([this, owed] {
            if (m_state != Conn::Idle) {
                m_connectOwed += std::min(owed, kMostAnswersOwed);
            }
        });
        return;
    }
    // 9. Drain every byte that has arrived.
    while (m_exchange) {
        rcvd_data_t item;
        if (!m_exchange->PopReceived(item)) {
            // What arrived beyond a full answer buffer is in the log by the
            // end of the tick that received it.
            logNotStored();
            if (f.statusColour() == StatusColour::Yellow && m_ticks >= 1 && m_state == Conn::Busy) {
                showElapsed();
            }
            return;
        }
        if (processByte(item.byte) == ByteEnd::EndTick) {
            return;
        }
    }
}

CConnection::ByteEnd CConnection::processByte(unsigned char byte) {
    auto& f = m_window;
    if (m_answerLength >= kAnswerCapacity) {
        // The answer buffer is full: the byte is dropped from the answer (the
        // stored text does not change, so neither r6 nor a line end can
        // appear in it). Logging the whole buffer for every such byte would
        // make a unit that never ends its line grow the log by some 220 bytes
        // per byte received; the bytes are logged together instead, one line
        // per buffer-full, and the rest at the end of the tick.
        m_notStored.push_back(static_cast<char>(byte));
        if (m_notStored.size() >= static_cast<std::size_t>(kAnswerCapacity)) {
            logNotStored();
        }
        return ByteEnd::Next;
    }
    m_answer[m_answerLength++] = static_cast<char>(byte);
    m_answer[m_answerLength] = '\0';
    const std::string text(m_answer, static_cast<std::size_t>(m_answerLength));
    log(LogLine::received(now(), m_ticks, byte, text));
    // r6: the device ends the connection.
    if (text.size() >= 4 && text.ends_with("r6\r\n")) {
        m_ticks = 0;
        f.setStatus(f.text(TextKey::labelStatus6), StatusColour::Red);
        if (f.testVariant()) {
            f.endTestLoop();
        }
        connectionEnd(f.statusText(), true);
        return ByteEnd::EndTick;
    }
    const std::size_t end = text.find("\r\n");
    if (end == std::string::npos) {
        return ByteEnd::Next;
    }
    const std::string line = text.substr(0, end);
    if (line.empty()) {
        m_answerLength = 0;
        return ByteEnd::EndTick;
    }
    if (dropStaleAnswer(line)) {
        emptyAnswerBuffer();
        return ByteEnd::Next;
    }
    const bool wasBusy = m_state == Conn::Busy;
    if (wasBusy) {
        m_state = Conn::Ready;
    }
    const bool success = line.starts_with("r 0");
    // "= ?": the device did not take the outstanding command; repeat it. Only
    // a command that was outstanding is repeated: in other states the line is
    // an answer like any other (the connect answer accepts "= ?; "), and an
    // old command must not be sent again unasked.
    if (wasBusy && line.starts_with("= ?")) {
        if (m_command.retriesLeft >= 1) {
            m_command.retriesLeft -= 1;
            sendSequence(m_command.text);
            f.setStatus(f.text(TextKey::labelStatus11), StatusColour::Yellow);
            m_ticks = 0;
            m_state = Conn::Busy;
        } else {
            f.setStatus(f.programText("txtGiveUp", kGiveUpText), StatusColour::Red);
            // The command is given up: nothing is outstanding any more, and a
            // read-all or write-all chain cannot go on. The chain ends here as
            // stopped, so that it is never later taken as complete (a partial
            // read-all must not make a backup, nor a write-all end green).
            if (m_readAllStep != 0 || m_writeAllStepsLeft != 0) {
                m_progress->stoppedAt(m_command.function);
            }
            m_command.function = 0;
            endChains();
            finishProgressIfIdle();
            finishReadBackIfIdle();
        }
        emptyAnswerBuffer();
        return ByteEnd::EndTick;
    }
    return dispatch(line, success);
}

void CConnection::connectionEnd(const QString& statusText, bool zeroBuffer) {
    auto& f = m_window;
    f.setStatus(statusText, StatusColour::Red);
    closeConnection();
    after(200, [this, zeroBuffer] {
        auto& f = m_window;
        returnToIdle(zeroBuffer);
        f.setStartText(f.text(TextKey::labelStatus5));
        startChanged(startIsDown());
        // Start was released meanwhile: nothing starts again, so the view
        // switch (disabled while connecting) is given back as after a
        // disconnect.
        whenAwake([this] {
            if (m_state == Conn::Idle) {
                m_window.setViewSwitchEnabled(true);
            }
        });
    });
}

// ------------------------------------------------------------------ connect and disconnect answers

void CConnection::connectAnswer(const std::string& line) {
    auto& f = m_window;
    if (m_state != Conn::Connecting) {
        return;
    }
    // Whichever connect command this line answers, it is the connect answer.
    if (m_connectOwed > 0) {
        m_connectOwed -= 1;
    }
    switch (classifyConnectAnswer(line)) {
    case ConnectReply::Connected:
        // The connect commands still unanswered are superseded by the
        // serial-number read: their answers are dropped when they come.
        m_staleAnswers = m_connectOwed;
        m_connectOwed = 0;
        m_command.function = FnSerialNumber;
        m_readAllStep = 1;
        m_progress->start(CChainProgress::Chain::ReadAll, readAllStepCount());
        m_progress->step(FnSerialNumber);
        m_ticks = 0;
        m_command.retriesLeft = 0;
        f.setStatus(f.text(TextKey::labelStatus15), StatusColour::Yellow);
        sendSequence(cmd::SerialNumberRead);
        break;
    case ConnectReply::Again:
        f.setStatus(f.text(TextKey::labelStatus2), StatusColour::Yellow);
        m_ticks = 0;
        sendConnectCommand(cmd::ConnectAgain);
        break;
    case ConnectReply::Refused:
        f.setStatus(f.text(TextKey::labelStatus10), StatusColour::Red);
        sendConnectCommand(cmd::ConnectAgain);
        break;
    case ConnectReply::Other:
        f.setStatus(f.text(TextKey::labelStatus11), StatusColour::Yellow);
        m_ticks = 0;
        m_command.retriesLeft = 3;
        after(2000, [this] { sendConnectCommand(cmd::ConnectAgain); });
        break;
    }
}

void CConnection::disconnectAnswer() {
    auto& f = m_window;
    if (m_state != Conn::Closing) {
        return;
    }
    f.flushLog();
    closeConnection();
    after(200, [this] {
        auto& f = m_window;
        returnToIdle();
        f.setStartText(f.startCaption());
        f.setStatus(f.text(TextKey::labelStatus13), StatusColour::Window);
        f.setViewSwitchEnabled(true);
        // Start pressed again while disconnecting: a new connection, as after
        // a time-out, rather than Idle with the button down.
        if (startIsDown()) {
            startChanged(true);
        }
    });
}

// ------------------------------------------------------------------ answers that belong to no command
//
// The protocol does not say which command a line answers; the unit answers
// its commands one after the other. Only the connect phase has several
// commands out at once: the wake-up, up to three "C 4" retries (and "c 3"
// after some connect answers). Any of their answers is the connect answer, but
// the ones after it would be taken for the answers of the identification that
// follows: a slow unit's late "r 0" read as serial number 000000000000 and as
// "No Features". So the controller counts the connect commands still
// unanswered; when the connect answer is taken, that many later lines are
// dropped during the identification, each logged, unless a line has the layout
// of a serial-number answer: the unit has then answered the serial read, and
// (answering in order) owes nothing older any more. A count too high (a unit
// that never answered a wake-up it slept through) therefore costs nothing; a
// line the identification gets that is no serial number fails visibly.
// A connection that ends by the answer time-out hands what it still owes to
// the next attempt, whose first lines may be those late answers.

void CConnection::sendConnectCommand(std::string_view sequence) {
    m_connectOwed += 1;
    sendSequence(sequence);
}

int CConnection::answersStillOwed() const {
    int owed = m_connectOwed + m_staleAnswers;
    // The command out: a command, the disconnect request, or the serial read
    // of the identification.
    if (m_state == Conn::Busy || m_state == Conn::Closing ||
        (m_state == Conn::Connecting && m_command.function == FnSerialNumber)) {
        owed += 1;
    }
    return owed;
}

bool CConnection::dropStaleAnswer(const std::string& line) {
    if (m_staleAnswers == 0 || m_state != Conn::Connecting || m_command.function != FnSerialNumber) {
        return false;
    }
    if (isSerialNumberAnswer(line)) {
        m_staleAnswers = 0;
        return false;
    }
    m_staleAnswers -= 1;
    log(LogLine::staleAnswer(now(), m_ticks, line));
    return true;
}

void CConnection::logNotStored() {
    if (m_notStored.empty()) {
        return;
    }
    log(LogLine::receivedNotStored(now(), m_ticks, m_notStored));
    m_notStored.clear();
}
