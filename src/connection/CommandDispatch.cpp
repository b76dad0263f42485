// Command submission and the dispatch of answer lines by function id.
#include "connection/Connection.h"

#include "app/UnitMain.h"
#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"
#include "connection/ChainProgress.h"
#include "connection/ReadAll.h"
#include "connection/WriteAll.h"
#include "transport/MyApi.h"
#include "vartype/VTVector.h"

#include <QAbstractButton>


using namespace conn;

void CConnection::registerDecoder(int id, Decoder decoder) {
    m_decoders[id] = std::move(decoder);
}

void CConnection::registerReader(int id, std::function<void()> reader) {
    m_readers[id] = std::move(reader);
}

void CConnection::registerWriter(int id, QAbstractButton* fullViewButton, QAbstractButton* lumoViewButton,
                                 std::function<void()> click) {
    m_writers[id] = GroupWriter{fullViewButton, lumoViewButton, std::move(click)};
}

void CConnection::watchWriteButtons() {
    // Runs after the group's own click handler (connected earlier): when the
    // click sent the write, its answer must confirm it before the status bar
    // may stay green.
    std::set<QAbstractButton*> watched;
    for (const auto& [id, writer] : m_writers) {
        for (QAbstractButton* button : {writer.fullViewButton, writer.lumoViewButton}) {
            if (button == nullptr || !watched.insert(button).second) {
                continue;
            }
            connect(button, &QAbstractButton::clicked, this, [this, id = id] {
                if (m_form.connectionState == Conn::Busy && m_form.fnr == 0 && m_form.wnr == 0 &&
                    m_writeOutstanding == 0) {
                    m_singleWrite = id;
                }
            });
        }
    }
}

// ------------------------------------------------------------------ read-all

namespace {
// The id whose answer ends a group read with two commands: a group that is
// not there is stepped over as if its pair had been read.
int pairEnd(int id) {
    switch (id) {
    case FnShock:
        return FnPreAlarm;
    case FnBusyNumbers:
        return FnBusyTimer;
    case FnAlarmProtocol:
        return FnDtmf;
    default:
        return id;
    }
}
} // namespace

void CConnection::readAllNext(int answeredId) {
    auto& f = m_form;
    int from = answeredId;
    for (;;) {
        const int next = advanceReadAll(from, f.fnr);
        if (next == 0) {
            return;
        }
        f.answerLength = 0;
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
    auto& f = m_form;
    if (f.connectionState != Conn::Ready) {
        return;
    }
    f.tickCount = 0;
    f.wnr = 0;
    m_progress->start(CChainProgress::Chain::ReadAll, readAllStepCount());
    m_progress->step(FnSerialNumber);
    if (submitCommand(cmd::SerialNumberRead, FnSerialNumber)) {
        f.fnr = 1;
    } else {
        finishProgress();
    }
}

// ------------------------------------------------------------------ write-all

QAbstractButton* CConnection::writeButton(int id) const {
    const auto it = m_writers.find(id);
    if (it == m_writers.end()) {
        return nullptr;
    }
    return m_form.lumoView ? it->second.lumoViewButton : it->second.fullViewButton;
}

bool CConnection::writeDue(int id) const {
    const QAbstractButton* button = writeButton(id);
    return button != nullptr && button->isEnabled() && m_writtenThisRun.count(id) == 0;
}

void CConnection::runWrite(int id) {
    m_writtenThisRun.insert(id);
    m_progress->step(id);
    const QString statusBefore = m_form.ui.EditStatusBar->text();
    const auto& click = m_writers.at(id).click;
    if (click) {
        click();
    }
    if (m_form.connectionState == Conn::Busy) {
        // Written only once its answer confirms it.
        m_writeOutstanding = id;
    } else {
        // Nothing was sent: the group's refusal (in red, naming the field)
        // is kept for the end of write-all.
        const QString now = m_form.ui.EditStatusBar->text();
        m_progress->refused(id, m_form.statusColour() == StatusColour::Red && now != statusBefore ? now : QString());
    }
}

void CConnection::writeAllClick() {
    auto& f = m_form;
    if (f.connectionState == Conn::Idle) {
        // Nothing to write to: say so instead of doing nothing.
        f.setStatus(f.programText("txtWriteAllNotConnected",
                                  "Write all: no unit is connected. Press Start first."),
                    StatusColour::Red);
        return;
    }
    if (f.connectionState != Conn::Ready) {
        return;
    }
    f.tickCount = 0;
    f.fnr = 0;
    f.wnr = writeAllStartCount();
    m_writtenThisRun.clear();
    m_writeOutstanding = 0;
    m_singleWrite = 0;
    // The steps that will run: every enabled write of the order and the last.
    QList<int> due;
    std::size_t count = 0;
    const WriteAllStep* order = writeAllOrder(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!(order[i].fullViewOnly && f.lumoView) && writeDue(order[i].id)) {
            due << order[i].id;
        }
    }
    if (writeDue(writeAllLast())) {
        due << writeAllLast();
    }
    m_progress->start(CChainProgress::Chain::WriteAll, static_cast<int>(due.size()));
    for (int id : due) {
        m_progress->expect(id);
    }
    writeAllStep();
    if (f.connectionState == Conn::Ready) {
        // Nothing was sent: write-all is over at once.
        f.wnr = 0;
        finishProgress();
    }
}

void CConnection::writeAllStep() {
    auto& f = m_form;
    while (f.wnr > 0) {
        f.wnr -= 1;
        int id = 0;
        std::size_t count = 0;
        const WriteAllStep* order = writeAllOrder(count);
        for (std::size_t i = 0; i < count && id == 0; ++i) {
            if (!(order[i].fullViewOnly && f.lumoView) && writeDue(order[i].id)) {
                id = order[i].id;
            }
        }
        if (id == 0) {
            // No group left: the busy-numbers write ends write-all.
            f.wnr = 0;
            if (writeDue(writeAllLast())) {
                runWrite(writeAllLast());
                // The last write runs with wnr at 0: as a group write, so that
                // the tail keeps its function id while it is outstanding.
                if (f.connectionState == Conn::Busy) {
                    f.groupWriteActive = true;
                }
            }
            return;
        }
        runWrite(id);
        if (f.connectionState != Conn::Ready) {
            return; // sent: its answer goes on
        }
        // The handler sent nothing (a value that does not fit its field): the
        // other groups are still written.
    }
}

void CConnection::sendSequence(std::string_view text) {
    auto& f = m_form;
    const std::string notation(text);
    // A parse error is not reported: the value keeps the bytes before the fault.
    CVTVector value;
    value.FromText(notation.c_str());
    if (!f.exchange) {
        log(LogLine::sentWithoutConnection(now(), f.tickCount));
        return;
    }
    // Dropped when a sequence is still waiting: the earlier one wins.
    f.exchange->PlaceSequence(value);
    log(LogLine::sent(now(), f.tickCount, notation));
}

bool CConnection::submitCommand(std::string_view text, int id) {
    auto& f = m_form;
    if (f.connectionState != Conn::Ready) {
        // Refused: the outstanding command stays the one "= ?" repeats.
        log(LogLine::refused(now(), f.tickCount, f.connectionState, id));
        return false;
    }
    f.lastCommand = std::string(text);
    f.retriesLeft = 3;
    sendSequence(text);
    f.setStatus(f.text(TextKey::labelStatus15), StatusColour::Yellow);
    // Every command gets the whole answer time-out, also inside read-all and
    // write-all: bounding a whole chain by one time-out would disconnect (and
    // reconnect, and disconnect ...) every unit that answers a little slowly,
    // so such a unit could never be read. A unit that stops answering is
    // still found within the time-out of its last command.
    f.tickCount = 0;
    f.pendingFunction = id;
    f.connectionState = Conn::Busy;
    f.Append(f.ui.RichEditManualAnswer, LogLine::manualLine(text));
    return true;
}

void CConnection::manualCommandClick() {
    const QByteArray typed = m_form.ui.EditManualCommand->text().toLocal8Bit();
    submitCommand(formatCommand(cmd::Manual, {std::string(typed.constData(), typed.size())}), FnManual);
}

CConnection::ByteEnd CConnection::dispatch(const std::string& line, bool success) {
    auto& f = m_form;
    (void)success; // decoders read it from the line
    const int id = f.pendingFunction;
    if (id == FnConnect || id == FnDisconnect) {
        if (id == FnConnect) {
            connectAnswer(line);
        } else {
            disconnectAnswer();
        }
        emptyAnswerBuffer();
        return ByteEnd::EndTick;
    }
    if (id == FnBattery) {
        // Every battery answer records where the chains stand.
        f.AppendWithLog(f.ui.RichEditManualAnswer, LogLine::batteryCounters(f.fnr, f.wnr));
    }
    AnswerEnd end = AnswerEnd::Stop;
    const auto it = m_decoders.find(id);
    if (it == m_decoders.end() || !it->second) {
        log(LogLine::noDecoder(now(), f.tickCount, f.connectionState, id));
    } else {
        f.showingAnswer = true;
        try {
            end = it->second(AnswerLine(line));
        } catch (...) {
            f.showingAnswer = false;
            throw;
        }
        f.showingAnswer = false;
    }
    advanceChains(id, end);
    if (end == AnswerEnd::EndTick) {
        emptyAnswerBuffer();
        finishProgressIfIdle();
        reportUnconfirmedWrite();
        return ByteEnd::EndTick;
    }
    return tail(line);
}

void CConnection::advanceChains(int id, AnswerEnd end) {
    auto& f = m_form;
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
            if (end != AnswerEnd::Done) {
                m_unconfirmedWrite = m_singleWrite;
            }
            m_singleWrite = 0;
        }
    }
    switch (end) {
    case AnswerEnd::Pending:
        // The group's next command is out (or, when it could not be sent, the
        // tail ends the chains).
        return;
    case AnswerEnd::Stop:
    case AnswerEnd::EndTick:
        if (f.fnr != 0 || f.wnr != 0) {
            m_progress->stoppedAt(id);
        }
        endChains();
        return;
    case AnswerEnd::Refused: {
        const int as = refusalContinuesAs(id);
        if (as == 0) {
            if (f.fnr != 0 || f.wnr != 0) {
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
    f.groupReadActive = false;
    f.groupWriteActive = false;
    if (id == FnBattery) {
        // The battery ends read-all, or else write-all.
        if (f.fnr > 0) {
            f.fnr = 0;
        } else if (f.wnr > 0) {
            f.wnr = 0;
        }
        return;
    }
    if (f.fnr > 0) {
        readAllNext(id);
    } else if (f.wnr > 0) {
        f.answerLength = 0;
        writeAllStep();
    }
}

void CConnection::finishProgress() {
    if (m_progress->running() == CChainProgress::Chain::None) {
        return;
    }
    m_writeOutstanding = 0;
    // Green only when everything the chain was asked for reached the unit. A
    // red message of the last answer (the more precise one) stays; the label
    // beside it lists what was not done.
    if (!m_progress->finish() && m_form.statusColour() != StatusColour::Red) {
        m_form.setStatus(m_progress->problem(), StatusColour::Red);
    }
}

void CConnection::finishProgressIfIdle() {
    if (m_progress->running() != CChainProgress::Chain::None && m_form.fnr == 0 && m_form.wnr == 0 &&
        m_form.connectionState != Conn::Busy) {
        finishProgress();
    }
}

void CConnection::reportUnconfirmedWrite() {
    if (m_unconfirmedWrite == 0) {
        return;
    }
    const int id = m_unconfirmedWrite;
    m_unconfirmedWrite = 0;
    m_form.setStatus(m_form.programText("txtWriteNotConfirmed",
                                        "%1: the unit did not confirm the write; it may not hold the value.")
                         .arg(m_progress->groupName(id)),
                     StatusColour::Red);
}

CConnection::ByteEnd CConnection::tail(const std::string& line) {
    auto& f = m_form;
    f.Append(f.ui.RichEditManualAnswer, LogLine::manualLine(line));
    f.answerLength = 0;
    if (f.fnr != 0 || f.wnr != 0 || f.groupReadActive || f.groupWriteActive) {
        // The decoder (or the chain) has submitted the next command.
        if (f.connectionState != Conn::Ready) {
            return ByteEnd::Next;
        }
        // Nothing was submitted (a step that could not send): the chain is
        // over. Clearing the counters here keeps later single commands from
        // running into the answer time-out.
        if (f.fnr != 0 || f.wnr != 0) {
            m_progress->stoppedAt(f.pendingFunction);
        }
        endChains();
    }
    f.pendingFunction = 0;
    f.valueLength = 0;
    f.valueBuffer[0] = '\0';
    f.tickCount = 0;
    if (f.connectionState == Conn::Ready) {
        f.setStatus(f.text(TextKey::labelStatus14), StatusColour::Lime);
    }
    // A chain that ends here, or a write the unit did not confirm, turns the
    // green back to red.
    finishProgressIfIdle();
    reportUnconfirmedWrite();
    return ByteEnd::Next;
}
