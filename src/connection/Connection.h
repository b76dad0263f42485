// The connection controller: the Start button, opening and closing the
// three connection objects, the state machine on the 100 ms tick, command
// submission (sendSequence, submitCommand, the manual command), the dispatch
// of every complete answer line to the decoder of its function id, and the
// two chains read-all and write-all.
//
// It owns the connection's state: the state (Conn::...), the outstanding
// command (what "= ?" repeats), the tick count, the answer being received,
// the counters of read-all and write-all, the command pair a group has
// started, and the three transport objects while a connection is open. It
// reaches the window only through IConnectionWindow (ConnectionWindow.h).
//
// It is created by the composition root (src/app/CompositionRoot.cpp) and
// handed to every parameter group in the group's constructor. A group
// registers what it offers per function id:
//
//     connection.registerReader(conn::FnPin, [this] { pinReadClick(); });
//     connection.registerWriter(conn::FnPin, "ButtonPin_W", "ButtonPin_W", [this] { pinWriteClick(); });
//     connection.registerDecoder(conn::FnPin, [this](const conn::AnswerLine& l) { return pinAnswer(l); });
//
// A decoder reads its answer through conn::AnswerLine and returns how it
// ended (AnswerEnd). The dispatcher alone advances read-all (from the
// read-all table, connection/ReadAll.h) and write-all (from the write-all
// table, connection/WriteAll.h); decoders never name the group that follows.
// Only the second command of a group's own pair (20 -> 21, 22 -> 23,
// 17 -> 18, the busy chain) is submitted by the group's decoder, which then
// returns AnswerEnd::Pending. A group starts its pair with submitGroupRead or
// submitGroupWrite, so that its decoder knows which of the two to send next.
//
// Where the controller must give the unit or the port time (200 ms after
// opening the port, 2 s after a connect answer it does not know, ...) it
// pauses instead of blocking the thread, so that the event loop, and other
// connections in the same process, go on meanwhile. While a pause runs the
// controller is asleep, as it was during the blocking wait that the pause
// replaces: its tick does nothing, and the clicks and calls that come in
// (Start, read-all, write-all, the manual command, ...) wait and run in order
// once the pause and what follows it are over, as the event loop would have
// delivered them after the wait. A group's command is refused (no unit is
// Ready during a pause), and so is a read-back. Queries (state(),
// readAllStep(), ...) answer at once.
// Where pauses take no time (the tests' instant sleeper) everything runs at
// once, in the order of a blocking wait.
#pragma once

#include "connection/AnswerLine.h"
#include "connection/ConnectionState.h"

#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class CChainProgress;
class CExchange;
class QTimer;
class CTerminalLoader;
class CTransferEngine;
class IConnectionWindow;

// How a decoder ended; the dispatcher acts on it.
enum class AnswerEnd {
    // The answer was decoded (a success answer): read-all goes on with the
    // group that follows this id in the read-all table, write-all with its
    // next step; the group's pair is over.
    Done,
    // A refusal answer ("r 1", the unit lacks the group) after which the
    // chains go on where the read-all table allows it (shock 20 as if its
    // pair had ended, phrase 28, ring 39); elsewhere it stops them.
    Refused,
    // The decoder submitted the next command of its own group (a pair or the
    // busy chain) and set groupReadActive / groupWriteActive: the chains wait
    // for that answer. When nothing could be submitted the chains end.
    Pending,
    // The answer does not fit (not a success answer, or a decoder that ends
    // early): read-all and write-all stop here, the group's pair is over.
    Stop,
    // The decoder emptied the answer buffer itself and the tick ends here
    // (the firmware mismatch); the chains stop.
    EndTick,
};

// What a group registers for write-all: its write button in each view
// (nullptr: write-all does not write the group in that view) and the
// button's click handler.
struct GroupWriter {
    // The write buttons' names in the full and the Lumo view (empty: the
    // group has none in that view); their marks say a write is due.
    std::string fullViewButton;
    std::string lumoViewButton;
    // The name of the view's button, or nullptr.
    const char* button(bool lumoView) const {
        const std::string& b = lumoView ? lumoViewButton : fullViewButton;
        return b.empty() ? nullptr : b.c_str();
    }
    std::function<void()> click;
};

// The command that is out and waits for its answer.
struct OutstandingCommand {
    int function = 0;    // the function id its answer is decoded under; 0: none
    std::string text;    // the command line, sent again on "= ?"
    int retriesLeft = 0; // how often "= ?" may still send it again
};

class CConnection : public QObject {
    Q_OBJECT
public:
    using Decoder = std::function<AnswerEnd(const conn::AnswerLine&)>;

    // The controller keeps the window interface; parent owns the controller.
    CConnection(std::unique_ptr<IConnectionWindow> window, QObject* parent);
    // The window side lives as long as the controller, owned elsewhere.
    CConnection(IConnectionWindow& window, QObject* parent);
    ~CConnection() override;

    // ------------------------------------------------ the connection's state
    int state() const { return m_state; }
    // A pause runs: the controller waits for the port or the unit.
    bool asleep() const { return m_asleep; }
    void setState(int state) { m_state = state; }
    // The unit answered the identification with its serial number: a
    // connection being made is ready for commands.
    void unitIdentified() {
        if (m_state == Conn::Connecting)
            m_state = Conn::Ready;
    }
    OutstandingCommand& outstanding() { return m_command; }
    const OutstandingCommand& outstanding() const { return m_command; }
    // Ticks since the last command went out (or the attempt started).
    int ticks() const { return m_ticks; }
    void setTicks(int ticks) { m_ticks = ticks; }
    // The answer line received so far (its 201 bytes) and its length.
    const char* answer() const { return m_answer; }
    int answerLength() const { return m_answerLength; }
    // Read-all: the step reached (1 = the serial number), 0 when none runs.
    int readAllStep() const { return m_readAllStep; }
    void setReadAllStep(int step) { m_readAllStep = step; }
    // Write-all: the steps it may still take, 0 when none runs.
    int writeAllStepsLeft() const { return m_writeAllStepsLeft; }
    // A group's command pair is under way as a read or as a write: its
    // decoder sends the second command (or the next of its chain).
    bool groupReading() const { return m_groupReading; }
    bool groupWriting() const { return m_groupWriting; }
    void setGroupReading(bool on) { m_groupReading = on; }
    void setGroupWriting(bool on) { m_groupWriting = on; }
    // The group's pair (or chain) is over.
    void endGroupCommands();
    // The exchange object of the open connection (nullptr when closed).
    CExchange* exchange() const { return m_exchange.get(); }
    // The transfer engine of the open connection (nullptr when closed).
    CTransferEngine* engine() const { return m_engine.get(); }

    // ------------------------------------------------ registration
    // The decoder of a function id; a later registration replaces an earlier.
    void registerDecoder(int id, Decoder decoder);
    // The read handler of a group (its read button's click), run by read-all
    // when the read-all table names the id.
    void registerReader(int id, std::function<void()> reader);
    // The write handler of a group, run by write-all in the order of the
    // write-all table while its write button (of the current view) is marked.
    // A button name may be nullptr (none in that view).
    void registerWriter(int id, const char* fullViewButton, const char* lumoViewButton,
                        std::function<void()> click);
    // The groups that registered a writer, by function id.
    const std::map<int, GroupWriter>& writers() const { return m_writers; }
    // A group's own write button was clicked (after the group's handler):
    // when the click sent the write, its answer must confirm it before the
    // status bar may stay green.
    void writeButtonClicked(int id);

    // ------------------------------------------------ read-all and write-all
    // ButtonAll_R: only when Ready: the serial-number read, read-all at step 1.
    void readAllClick();
    // ButtonAll_W: only when Ready: write-all with every step left, writeAllStep.
    void writeAllClick();
    // Runs the next enabled write of the write-all table (or, when none is
    // left, the busy-numbers write that ends write-all).
    void writeAllStep();
    // The groups whose write button (of the current view) is enabled, in
    // the order write-all writes them: the changes not yet written.
    QList<int> pendingWrites() const;
    // The progress display of the two chains.
    CChainProgress& progress() { return *m_progress; }
    // Asked by writeAllClick with the groups whose write is due (ids in the
    // order written), before anything is sent; false: write-all does not
    // start. Unset: write-all starts at once.
    std::function<bool(const QList<int>& due)> beforeWriteAll;
    // The write button of a group in the current view (nullptr: none), and
    // what the group registered for writing (nullptr: it did not).
    const char* writeButton(int id) const;
    const GroupWriter* writerOf(int id) const;

    // ------------------------------------------------ read-back
    // Only when Ready and no chain runs: reads the groups of ids one after
    // the other with their registered readers (the read buttons' path), then
    // emits readBackEnded. False when it could not start (also during a
    // pause: no unit is Ready then).
    bool readBack(const QList<int>& ids);
    bool readingBack() const { return m_readingBack; }
    // After readBackEnded(false): the group whose read did not succeed (0:
    // the connection ended or a reader sent nothing before any answer).
    int readBackStoppedAt() const { return m_readBackStoppedAt; }

    // Read-all, write-all or the read-back stop once the command out now has
    // its answer (a group's pair is completed first): nothing is left half
    // done on the unit, and the chain ends as stopped there (not complete).
    void stopChainsAfterAnswer();

    // ------------------------------------------------ commands
    // Parses a sequence-notation text and places it in the exchange object.
    void sendSequence(std::string_view text);
    // Sends a command whose answer is decoded under id; only when Ready.
    // True when the command was sent (a group sets its flags only then).
    // During a pause no unit is Ready: refused, and the refusal is logged
    // once the pause is over.
    bool submitCommand(std::string_view text, int id);
    // submitCommand for the first command of a group's pair (or chain), read
    // or written: when it was sent, the group's decoder goes on with the pair.
    bool submitGroupRead(std::string_view text, int id);
    bool submitGroupWrite(std::string_view text, int id);

    // ------------------------------------------------ the controller
    void timerTick();
    // Start changed (pressed or released).
    void startClick();
    // The controller's own steps; they act at once, also during a pause.
    void openConnection();
    void closeConnection();
    void programmerResClick();
    void manualCommandClick();
    // The window closes: a pause under way ends first; while connected, the
    // disconnect request, then until the unit has answered it (or up to 5 s)
    // the event loop runs; then the port is closed. Nothing connects again.
    void windowClosing();

    // A command not answered within this many 100 ms ticks ends the
    // connection (the unit stopped answering).
    static constexpr int kAnswerTimeoutTicks = 46;

    // The maker's EMC; the build setting by default.
    int makerEmc;

signals:
    // Read-all or write-all is over (after its status is shown). complete:
    // everything the chain set out to do was done (read-all ran to its end;
    // write-all had every group it set out to write confirmed). Write-all's
    // confirmed groups are in progress().confirmed().
    void readAllEnded(bool complete);
    void writeAllEnded(bool complete);
    // The answer to the command of functionId was handed to its group's
    // decoder (the window shows it now).
    void answerDecoded(int functionId);
    // The connection ended (Idle again): the unit answered no more, Start
    // was released, or the disconnect was done. With Start still down the
    // next connect attempt follows.
    void connectionEnded();
    // A group's read ended with a success answer (a read button, read-all or
    // read-back): id is the group's first function id.
    void groupRead(int id);
    // The read-back is over (after the status of its last answer is shown);
    // complete: every group of it answered with a success answer.
    void readBackEnded(bool complete);
    // No answer came to the command of functionId (FnConnect: the connect
    // command) within the answer time-out; the connection ends next.
    void answerTimedOut(int functionId);
    // A group's own write button sent its write (id: the group's first
    // function id), and the unit's answer ended it: confirmed, or not.
    void groupWriteStarted(int id);
    void groupWriteEnded(int id, bool confirmed);

private:
    enum class ByteEnd { Next, EndTick };

    // The pause: `then` runs at once when the window's pause is 0 ms long,
    // else the controller sleeps and `then` runs when the pause timer fires.
    void after(int ms, std::function<void()> then);
    // What follows a call that may have paused: at once when awake, else
    // after the pause and all that was to follow it.
    void whenAwake(std::function<void()> then);
    // While asleep: the call waits for the end of the pause (true).
    bool deferWhileAsleep(std::function<void()> call);
    // The pause timer fired: what followed the pause, the tick that fell due
    // meanwhile, then the calls that waited.
    void wake();
    // Runs the event loop until done() holds or ms have passed.
    void runEventLoopUntil(const std::function<bool()>& done, int ms);
    // Start's state as the controller has been told of it (see m_startSeen).
    bool startIsDown() const;
    // What a change of Start does; down: Start's state it was told.
    void startChanged(bool down);

    ByteEnd processByte(unsigned char byte);
    ByteEnd dispatch(const std::string& line, bool success);
    void advanceChains(int id, AnswerEnd end);
    void readAllNext(int answeredId);
    bool writeDue(int id) const;
    void readBackNext();
    void stopReadBack(int id);
    void finishReadBackIfIdle();
    void runWrite(int id);
    void finishProgressIfIdle();
    // Ends the progress display; a chain that did not do all it was asked
    // for turns the status bar red with what is missing.
    void finishProgress();
    // A single write whose answer did not confirm it: red, naming the group.
    void reportUnconfirmedWrite();
    // A group's single command that the unit refused: red.
    void reportRefusedCommand();
    void releaseStart(const QString& redText);
    ByteEnd tail(const std::string& line);
    void connectAnswer(const std::string& line);
    void disconnectAnswer();
    void disconnectRequest();
    void connectionEnd(const QString& statusText, bool zeroBuffer);
    bool engineFault();
    // Back to Idle: nothing outstanding, no answer, no chain.
    void returnToIdle(bool zeroBuffer = false);
    void emptyAnswerBuffer(bool zero = false);
    void endChains();
    void showElapsed();
    void log(const std::string& text);
    int32_t now() const;
    // Start released while an attempt or a command is under way.
    void startReleased();
    // Sends a connect command (wake-up, "C 4", "c 9", "c 3"): one more
    // connect answer may come.
    void sendConnectCommand(std::string_view sequence);
    // Answers the unit may still send to the commands of this connection.
    int answersStillOwed() const;
    // A late answer to a superseded connect command during identification.
    bool dropStaleAnswer(const std::string& line);
    // Logs the bytes that arrived while the answer buffer was full.
    void logNotStored();

    std::unique_ptr<IConnectionWindow> m_ownWindow;
    IConnectionWindow& m_window; // the window, as the controller sees it
    int m_state = Conn::Idle;
    OutstandingCommand m_command;
    int m_ticks = 0;
    char m_answer[201] = {};
    int m_answerLength = 0;
    int m_readAllStep = 0;
    int m_writeAllStepsLeft = 0;
    bool m_groupReading = false;
    bool m_groupWriting = false;
    bool m_stopChainsAsked = false;
    std::unique_ptr<CExchange> m_exchange;
    std::unique_ptr<CTerminalLoader> m_loader;
    std::unique_ptr<CTransferEngine> m_engine;
    std::map<int, Decoder> m_decoders;
    std::map<int, std::function<void()>> m_readers;
    std::map<int, GroupWriter> m_writers;
    std::set<int> m_writtenThisRun; // write-all: the groups already written
    // Write-all: the group whose write is out and waits for its confirmation.
    int m_writeOutstanding = 0;
    // A write button's own click that sent its write; and one whose answer
    // did not confirm it, reported once the tail has run.
    int m_singleWrite = 0;
    int m_unconfirmedWrite = 0;
    // A group's command of its own (its read button, outside read-all,
    // write-all and read-back) whose answer its decoder did not take: a
    // refusal, or an answer that does not fit. Reported once the tail ran.
    int m_refusedCommand = 0;
    CChainProgress* m_progress = nullptr;
    // Read-back: the groups still to read, the one being read, and how it
    // ended (emitted once the answer's tail has run).
    bool m_readingBack = false;
    std::deque<int> m_readBackQueue;
    int m_readBackCurrent = 0;
    int m_readBackStoppedAt = 0;
    enum class ReadBackEnd { None, Complete, Stopped } m_readBackEnd = ReadBackEnd::None;
    int m_startResult = 0; // what the engine's Start returned last
    // Connect commands of this attempt whose answer has not come (plus what
    // the previous connection still owed), and, once the connect answer is
    // taken, the answers of the superseded ones that may still come.
    int m_connectOwed = 0;
    int m_staleAnswers = 0;
    // Received while the answer buffer was full; logged once per buffer-full.
    std::string m_notStored;
    // The pause: its timer, what follows it (in order), and the calls that
    // came in meanwhile and wait for its end.
    QTimer* m_pauseTimer = nullptr;
    bool m_asleep = false;
    std::deque<std::function<void()>> m_resume;
    std::deque<std::function<void()>> m_deferred;
    // The tick fired while asleep: one tick follows the pause.
    bool m_tickMissed = false;
    // Start's state as of the pause's beginning, until the changes of Start
    // that came in during it have run: what follows a pause sees Start as a
    // blocking wait left it. Unset: Start's state is read from the window.
    std::optional<bool> m_startSeen;
    // The window is closing: nothing connects again.
    bool m_windowClosing = false;
};
