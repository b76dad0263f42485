// Command submission and the dispatch of answer lines by function id.
#include "connection/Connection.h"

#include "app/UnitMain.h"
#include "connection/CommandFormat.h"
#include "connection/FunctionIds.h"
#include "connection/ReadAll.h"
#include "transport/MyApi.h"
#include "vartype/VTVector.h"

using namespace conn;

void CConnection::registerDecoder(int id, Decoder decoder) {
    m_decoders[id] = std::move(decoder);
}

void CConnection::registerReader(int id, std::function<void()> reader) {
    m_readers[id] = std::move(reader);
}

bool CConnection::readAllNext(int answeredId) {
    const int next = advanceReadAll(answeredId, m_form.fnr);
    if (next == 0) {
        return false;
    }
    m_form.answerLength = 0;
    const auto it = m_readers.find(next);
    if (it == m_readers.end() || !it->second) {
        // No group reads this id: the run cannot go on.
        m_form.fnr = 0;
        return false;
    }
    it->second();
    return true;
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

void CConnection::submitCommand(std::string_view text, int id) {
    auto& f = m_form;
    f.lastCommand = std::string(text);
    f.retriesLeft = 3;
    if (f.connectionState != Conn::Ready) {
        log(LogLine::refused(now(), f.tickCount, f.connectionState, id));
        return;
    }
    sendSequence(text);
    f.setStatus(f.text(TextKey::labelStatus15), StatusColour::Yellow);
    if (f.fnr == 0 && f.wnr == 0) {
        f.tickCount = 0;
    }
    f.pendingFunction = id;
    f.connectionState = Conn::Busy;
    f.Append(f.ui.RichEditManualAnswer, LogLine::manualLine(text));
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
    const auto it = m_decoders.find(id);
    if (it == m_decoders.end() || !it->second) {
        log(LogLine::noDecoder(now(), f.tickCount, f.connectionState, id));
    } else if (it->second(AnswerLine(line)) == AnswerEnd::EndTick) {
        emptyAnswerBuffer();
        return ByteEnd::EndTick;
    }
    return tail(line);
}

CConnection::ByteEnd CConnection::tail(const std::string& line) {
    auto& f = m_form;
    f.Append(f.ui.RichEditManualAnswer, LogLine::manualLine(line));
    f.answerLength = 0;
    if (f.fnr != 0 || f.wnr != 0 || f.groupReadActive || f.groupWriteActive) {
        // The decoder has submitted the next command of its chain.
        if (f.connectionState != Conn::Ready) {
            return ByteEnd::Next;
        }
        // It has not (a failed answer, or a decoder that stopped early): the
        // chain is over. Clearing the counters here keeps later single
        // commands from running into the answer time-out.
        endChains();
    }
    f.pendingFunction = 0;
    f.valueLength = 0;
    f.valueBuffer[0] = '\0';
    f.tickCount = 0;
    if (f.connectionState == Conn::Ready) {
        f.setStatus(f.text(TextKey::labelStatus14), StatusColour::Lime);
    }
    return ByteEnd::Next;
}
