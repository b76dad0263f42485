// Command submission and the dispatch of answer lines by function id.
#include "connection/Connection.h"

#include "app/DebugLog.h"
#include "connection/ChainProgress.h"
#include "connection/CommandFormat.h"
#include "connection/ConnectionWindow.h"
#include "connection/FunctionIds.h"
#include "connection/GroupTable.h"
#include "connection/ReadAll.h"
#include "connection/WriteAll.h"
#include "transport/Exchange.h"
#include "vartype/VTVector.h"


using namespace conn;

void CConnection::registerDecoder(int id, Decoder decoder) {
    m_decoders[id] = std::move(decoder);
}

void CConnection::registerReader(int id, std::function<void()> reader) {
    m_readers[id] = std::move(reader);
}

void CConnection::registerWriter(int id, const char* fullViewButton, const char* lumoViewButton,
                                 std::function<void()> click) {
    m_writers[id] = GroupWriter{fullViewButton ? fullViewButton : "", lumoViewButton ? lumoViewButton : "",
                                std::move(click)};
}

void CConnection::writeButtonClicked(int id) {
    if (deferWhileAsleep([this, id] { writeButtonClicked(id); })) {
        return;
    }
    if (m_state == Conn::Busy && m_readAllStep == 0 && m_writeAllStepsLeft == 0 && m_writeOutstanding == 0 &&
        !m_readingBack) {
        m_singleWrite = id;
        emit groupWriteStarted(id);
    }
}

// ------------------------------------------------------------------ read-all

void CConnection::readAllNext(int answeredId) {
    int from = answeredId;
    for (;;) {
        const int next = advanceReadAll(from, m_readAllStep);
        if (next == 0) {
            return;
        }
        m_answerLength = 0;
        const auto it = m_readers.find(next);
        if (it != m_readers.end() && it->second) {
            m_progress->step(next);
            it->second();
            return;
        }
        // No group reads this id (the window has no such group): go on with
        // the one after it.
        from = pairEnd(next);
    }
}

void CConnection::readAllClick() {
    if (deferWhileAsleep([this] { readAllClick(); })) {
        return;
    }
    if (m_state != Conn::Ready) {
        return;
    }
    m_ticks = 0;
    m_writeAllStepsLeft = 0;
    m_progress->start(CChainProgress::Chain::ReadAll, readAllStepCount());
    m_progress->step(FnSerialNumber);
    if (submitCommand(cmd::SerialNumberRead, FnSerialNumber)) {
        m_readAllStep = 1;
    } else {
        finishProgress();
    }
}

// ------------------------------------------------------------------ write-all

const char* CConnection::writeButton(int id) const {
    const auto it = m_writers.find(id);
    if (it == m_writers.end()) {
        return nullptr;
    }
    return it->second.button(m_window.lumoView());
}

// ------------------------------------------------------------------ read-back

bool CConnection::readBack(const QList<int>& ids) {
    if (m_asleep || m_state != Conn::Ready || m_readAllStep != 0 || m_writeAllStepsLeft != 0 || m_readingBack) {
        return false;
    }
    m_readBackQueue.assign(ids.begin(), ids.end());
    m_readingBack = true;
    m_readBackCurrent = 0;
    m_readBackStoppedAt = 0;
    m_readBackEnd = ReadBackEnd::None;
    readBackNext();
    finishReadBackIfIdle();
    return true;
}

void CConnection::readBackNext() {
    while (!m_readBackQueue.empty()) {
        const int id = m_readBackQueue.front();
        m_readBackQueue.pop_front();
        const auto it = m_readers.find(id);
        if (it == m_readers.end() || !it->second) {
            continue; // no reader: nothing to read back
        }
        m_readBackCurrent = id;
        m_answerLength = 0;
        it->second();
        if (m_state == Conn::Busy) {
            return;
        }
        stopReadBack(id); // the reader sent nothing
        return;
    }
    m_readingBack = false;
    m_readBackCurrent = 0;
    m_readBackEnd = ReadBackEnd::Complete;
}

void CConnection::stopReadBack(int id) {
    if (!m_readingBack) {
        return;
    }
    m_readingBack = false;
    m_readBackQueue.clear();
    m_readBackStoppedAt = id;
    m_readBackCurrent = 0;
    m_readBackEnd = ReadBackEnd::Stopped;
}

void CConnection::finishReadBackIfIdle() {
    if (m_readBackEnd == ReadBackEnd::None || m_state == Conn::Busy) {
        return;
    }
    const bool complete = m_readBackEnd == ReadBackEnd::Complete;
    m_readBackEnd = ReadBackEnd::None;
    emit readBackEnded(complete);
}

const GroupWriter* CConnection::writerOf(int id) const {
    const auto it = m_writers.find(id);
    return it == m_writers.end() ? nullptr : &it->second;
}

bool CConnection::writeDue(int id) const {
    const char* button = writeButton(id);
    return button != nullptr && m_window.writeMarked(button) && m_writtenThisRun.count(id) == 0;
}

void CConnection::runWrite(int id) {
    m_writtenThisRun.insert(id);
    m_progress->step(id);
    const QString statusBefore = m_window.statusText();
    const auto& click = m_writers.at(id).click;
    if (click) {
        click();
    }
    if (m_state == Conn::Busy) {
        // Written only once its answer confirms it.
        m_writeOutstanding = id;
    } else {
        // Nothing was sent: the group's refusal (in red, naming the field)
        // is kept for the end of write-all.
        const QString now = m_window.statusText();
        m_progress->refused(
            id, m_window.statusColour() == StatusColour::Red && now != statusBefore ? now : QString());
    }
}

void CConnection::writeAllClick() {
    auto& f = m_window;
    if (deferWhileAsleep([this] { writeAllClick(); })) {
        return;
    }
    if (m_state == Conn::Idle) {
        // Nothing to write to: say so instead of doing nothing.
        f.setStatus(f.programText("txtWriteAllNotConnected",
                                  "Write all: no unit is connected. Press Start first."),
                    StatusColour::Red);
        return;
    }
    if (m_state != Conn::Ready) {
        return;
    }
    if (m_readingBack) {
        return;
    }
    m_writtenThisRun.clear();
    // The steps that will run: every enabled write of the order and the last.
    const auto dueNow = [&] {
        QList<int> ids;
        std::size_t count = 0;
        const WriteAllStep* order = writeAllOrder(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!(order[i].fullViewOnly && f.lumoView()) && writeDue(order[i].id)) {
                ids << order[i].id;
            }
        }
        if (writeDue(writeAllLast())) {
            ids << writeAllLast();
        }
        return ids;
    };
    QList<int> due = dueNow();
    if (beforeWriteAll) {
        if (!beforeWriteAll(due)) {
            return;
        }
        // The question may have let ticks run (a modal dialog): only a unit
        // that is still Ready is written, and only what is due now.
        if (m_state != Conn::Ready || m_readingBack) {
            return;
        }
        due = dueNow();
    }
    m_ticks = 0;
    m_readAllStep = 0;
    m_writeAllStepsLeft = writeAllStartCount();
    m_writeOutstanding = 0;
    m_singleWrite = 0;
    m_progress->start(CChainProgress::Chain::WriteAll, static_cast<int>(due.size()));
    for (int id : due) {
        m_progress->expect(id);
    }
    writeAllStep();
    if (m_state == Conn::Ready) {
        // Nothing was sent: write-all is over at once.
        m_writeAllStepsLeft = 0;
        finishProgress();
    }
}

QList<int> CConnection::pendingWrites() const {
    const auto enabled = [this](int id) {
        const char* button = writeButton(id);
        return button != nullptr && m_window.writeMarked(button);
    };
    QList<int> ids;
    std::size_t count = 0;
    const WriteAllStep* order = writeAllOrder(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(order[i].fullViewOnly && m_window.lumoView()) && enabled(order[i].id)) {
            ids << order[i].id;
        }
    }
    if (enabled(writeAllLast())) {
        ids << writeAllLast();
    }
    return ids;
}

void CConnection::writeAllStep() {
    auto& f = m_window;
    if (deferWhileAsleep([this] { writeAllStep(); })) {
        return;
    }
    while (m_writeAllStepsLeft > 0) {
        m_writeAllStepsLeft -= 1;
        int id = 0;
        std::size_t count = 0;
        const WriteAllStep* order = writeAllOrder(count);
        for (std::size_t i = 0; i < count && id == 0; ++i) {
            if (!(order[i].fullViewOnly && f.lumoView()) && writeDue(order[i].id)) {
                id = order[i].id;
            }
        }
        if (id == 0) {
            // No group left: the busy-numbers write ends write-all.
            m_writeAllStepsLeft = 0;
            if (writeDue(writeAllLast())) {
                runWrite(writeAllLast());
                // The last write runs with no write-all step left: as a group write, so that
                // the tail keeps its function id while it is outstanding.
                if (m_state == Conn::Busy) {
                    m_groupWriting = true;
                }
            }
            return;
        }
        runWrite(id);
        if (m_state != Conn::Ready) {
            return; // sent: its answer goes on
        }
        // The handler sent nothing (a value that does not fit its field): the
        // other groups are still written.
    }
}

void CConnection::sendSequence(std::string_view text) {
    if (deferWhileAsleep([this, notation = std::string(text)] { sendSequence(notation); })) {
        return;
    }
    const std::string notation(text);
    // A parse error is not reported: the value keeps the bytes before the fault.
    CVTVector value;
    value.FromText(notation.c_str());
    if (!m_exchange) {
        log(LogLine::sentWithoutConnection(now(), m_ticks));
        return;
    }
    // Dropped when a sequence is still waiting: the earlier one wins.
    m_exchange->PlaceSequence(value);
    log(LogLine::sent(now(), m_ticks, notation));
}

bool CConnection::submitCommand(std::string_view text, int id) {
    auto& f = m_window;
    if (m_asleep) {
        // No unit is Ready during a pause (it is being connected or let go):
        // refused at once, logged where the blocking wait logged it, after
        // what follows the pause.
        m_deferred.push_back([this, id] { log(LogLine::refused(now(), m_ticks, m_state, id)); });
        return false;
    }
    if (m_state != Conn::Ready) {
        // Refused: the outstanding command stays the one "= ?" repeats.
        log(LogLine::refused(now(), m_ticks, m_state, id));
        return false;
    }
    m_command.text = std::string(text);
    m_command.retriesLeft = 3;
    sendSequence(text);
    f.setStatus(f.text(TextKey::labelStatus15), StatusColour::Yellow);
    // Every command gets the whole answer time-out, also inside read-all and
    // write-all: bounding a whole chain by one time-out would disconnect (and
    // reconnect, and disconnect ...) every unit that answers a little slowly,
    // so such a unit could never be read. A unit that stops answering is
    // still found within the time-out of its last command.
    m_ticks = 0;
    m_command.function = id;
    m_state = Conn::Busy;
    f.manualAnswer(LogLine::manualLine(text), false);
    return true;
}

bool CConnection::submitGroupRead(std::string_view text, int id) {
    if (!submitCommand(text, id)) {
        return false;
    }
    m_groupReading = true;
    return true;
}

bool CConnection::submitGroupWrite(std::string_view text, int id) {
    if (!submitCommand(text, id)) {
        return false;
    }
    m_groupWriting = true;
    return true;
}

void CConnection::manualCommandClick() {
    if (deferWhileAsleep([this] { manualCommandClick(); })) {
        return;
    }
    const QByteArray typed = m_window.manualCommandText().toLocal8Bit();
    submitCommand(formatCommand(cmd::Manual, {std::string(typed.constData(), typed.size())}), FnManual);
}

CConnection::ByteEnd CConnection::dispatch(const std::string& line, bool success) {
    auto& f = m_window;
    (void)success; // decoders read it from the line
    const int id = m_command.function;
    if (id == FnConnect || id == FnDisconnect) {
        if (id == FnConnect) {
            connectAnswer(line);
        } else {
            disconnectAnswer();
        }
        whenAwake([this] { emptyAnswerBuffer(); });
        return ByteEnd::EndTick;
    }
    if (id == FnBattery) {
        // Every battery answer records where the chains stand.
        f.manualAnswer(LogLine::batteryCounters(m_readAllStep, m_writeAllStepsLeft), true);
    }
    AnswerEnd end = AnswerEnd::Stop;
    const auto it = m_decoders.find(id);
    if (it == m_decoders.end() || !it->second) {
        log(LogLine::noDecoder(now(), m_ticks, m_state, id));
    } else {
        f.setShowingAnswer(true);
        try {
            end = it->second(AnswerLine(line));
        } catch (...) {
            f.setShowingAnswer(false);
            throw;
        }
        f.setShowingAnswer(false);
        emit answerDecoded(id);
    }
    advanceChains(id, end);
    if (end == AnswerEnd::EndTick) {
        emptyAnswerBuffer();
        finishProgressIfIdle();
        reportUnconfirmedWrite();
        finishReadBackIfIdle();
        return ByteEnd::EndTick;
    }
    return tail(line);
}

void CConnection::advanceChains(int id, AnswerEnd end) {
    // A read (not a write) of a group whose command or pair is complete.
    const bool groupWasRead = end == AnswerEnd::Done && m_writeOutstanding == 0 && m_singleWrite == 0 &&
                              !m_groupWriting && id != FnManual;
    // A group's own command that the unit refused (or answered with what
    // does not fit) ends red like a refused chain does, not green. A write
    // of a write button is reported as not confirmed instead; a decoder that
    // ended the tick has shown its own red.
    if ((end == AnswerEnd::Stop || end == AnswerEnd::Refused) && m_readAllStep == 0 &&
        m_writeAllStepsLeft == 0 && !m_readingBack && m_writeOutstanding == 0 && m_singleWrite == 0 &&
        findGroup(id) != nullptr) {
        m_refusedCommand = id;
    }
    if (end != AnswerEnd::Pending) {
        // The write that was out is over: confirmed by a success answer of its
        // group (for a pair, its last answer), or not written.
        if (m_writeOutstanding != 0) {
            if (end == AnswerEnd::Done) {
                m_progress->written(m_writeOutstanding);
            }
            m_writeOutstanding = 0;
        }
        if (m_singleWrite != 0) {
            const int written = m_singleWrite;
            if (end != AnswerEnd::Done) {
                m_unconfirmedWrite = m_singleWrite;
            }
            m_singleWrite = 0;
            emit groupWriteEnded(written, end == AnswerEnd::Done);
        }
    }
    switch (end) {
    case AnswerEnd::Pending:
        // The group's next command is out (or, when it could not be sent, the
        // tail ends the chains).
        return;
    case AnswerEnd::Stop:
    case AnswerEnd::EndTick:
        if (m_readAllStep != 0 || m_writeAllStepsLeft != 0) {
            m_progress->stoppedAt(id);
        }
        endChains();
        return;
    case AnswerEnd::Refused: {
        const int as = refusalContinuesAs(id);
        if (as == 0) {
            if (m_readAllStep != 0 || m_writeAllStepsLeft != 0) {
                m_progress->stoppedAt(id);
            }
            endChains();
            return;
        }
        id = as;
        break;
    }
    case AnswerEnd::Done:
        break;
    }
    // The group's command (or pair) is complete.
    endGroupCommands();
    if (groupWasRead) {
        const GroupRow* row = findGroup(id);
        emit groupRead(row != nullptr ? row->id : id);
    }
    if (m_stopChainsAsked) {
        // Asked to stop: the answer that was awaited is in, nothing follows.
        if (m_readAllStep != 0 || m_writeAllStepsLeft != 0) {
            m_progress->stoppedAt(id);
        }
        endChains();
        return;
    }
    if (m_readingBack) {
        // Read-back takes only success answers: a refusal that lets the
        // chains go on still leaves the group unread.
        if (end == AnswerEnd::Done) {
            readBackNext();
        } else {
            stopReadBack(m_readBackCurrent);
        }
        return;
    }
    if (id == FnBattery) {
        // The battery ends read-all, or else write-all.
        if (m_readAllStep > 0) {
            m_readAllStep = 0;
        } else if (m_writeAllStepsLeft > 0) {
            m_writeAllStepsLeft = 0;
        }
        return;
    }
    if (m_readAllStep > 0) {
        readAllNext(id);
    } else if (m_writeAllStepsLeft > 0) {
        m_answerLength = 0;
        writeAllStep();
    }
}

void CConnection::finishProgress() {
    if (m_progress->running() == CChainProgress::Chain::None) {
        return;
    }
    m_writeOutstanding = 0;
    const CChainProgress::Chain chain = m_progress->running();
    // Green only when everything the chain was asked for reached the unit. A
    // red message of the last answer (the more precise one) stays; the label
    // beside it lists what was not done.
    const bool complete = m_progress->finish();
    if (!complete && m_window.statusColour() != StatusColour::Red) {
        m_window.setStatus(m_progress->problem(), StatusColour::Red);
    }
    if (chain == CChainProgress::Chain::ReadAll) {
        emit readAllEnded(complete);
    } else {
        emit writeAllEnded(complete);
    }
}

void CConnection::finishProgressIfIdle() {
    if (m_progress->running() != CChainProgress::Chain::None && m_readAllStep == 0 &&
        m_writeAllStepsLeft == 0 && m_state != Conn::Busy) {
        finishProgress();
    }
}

void CConnection::reportUnconfirmedWrite() {
    if (m_unconfirmedWrite == 0) {
        return;
    }
    const int id = m_unconfirmedWrite;
    m_unconfirmedWrite = 0;
    m_window.setStatus(m_window
                           .programText("txtWriteNotConfirmed",
                                        "%1: the unit did not confirm the write; it may not hold the value.")
                           .arg(m_progress->groupName(id)),
                       StatusColour::Red);
}

void CConnection::reportRefusedCommand() {
    if (m_refusedCommand == 0) {
        return;
    }
    m_refusedCommand = 0;
    m_window.setStatus(m_window.text(TextKey::labelStatus10), StatusColour::Red);
}

CConnection::ByteEnd CConnection::tail(const std::string& line) {
    auto& f = m_window;
    f.manualAnswer(LogLine::manualLine(line), false);
    m_answerLength = 0;
    if (m_readAllStep != 0 || m_writeAllStepsLeft != 0 || m_groupReading || m_groupWriting || m_readingBack) {
        // The decoder (or the chain) has submitted the next command.
        if (m_state != Conn::Ready) {
            return ByteEnd::Next;
        }
        // Nothing was submitted (a step that could not send): the chain is
        // over. Clearing the counters here keeps later single commands from
        // running into the answer time-out.
        if (m_readAllStep != 0 || m_writeAllStepsLeft != 0) {
            m_progress->stoppedAt(m_command.function);
        }
        endChains();
    }
    m_command.function = 0;
    m_ticks = 0;
    if (m_state == Conn::Ready) {
        f.setStatus(f.text(TextKey::labelStatus14), StatusColour::Lime);
    }
    // A chain that ends here, or a write the unit did not confirm, turns the
    // green back to red.
    finishProgressIfIdle();
    reportUnconfirmedWrite();
    reportRefusedCommand();
    finishReadBackIfIdle();
    return ByteEnd::Next;
}
