// The connection controller: the Start button, opening and closing the
// three connection objects, the state machine on the 100 ms tick, command
// submission (sendSequence, submitCommand, the manual command) and the
// dispatch of every complete answer line to the decoder of its function id.
//
// It is created by the main controller (TFormMain) as a child object and
// works on the main controller's state members and window controls.
// Parameter groups register their decoders and read handlers here:
//
//     CConnection& c = CConnection::of(form);
//     c.registerDecoder(conn::FnPin, [&](const conn::AnswerLine& line) { ...; return AnswerEnd::Tail; });
//     c.registerReader(conn::FnPin, [&] { ButtonPin_RClick(); });
//
// A decoder reads its answer through conn::AnswerLine (positions, isSuccess,
// isRefusal, hexAt ...). At its end, during read-all (fnr > 0), it calls
// readAllNext(its own id): the read-all table (connection/ReadAll.h) says
// which group follows and the registered reader of that group is run. A
// decoder that continues on a refusal answer calls it as well; the shock
// group's refusal goes on as if its pair had finished:
// readAllNext(conn::FnPreAlarm). During write-all (wnr > 0) it calls
// writeAllStep. A chain that submits nothing further is ended by the
// dispatcher's tail (fnr, wnr and the group flags go back to 0).
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class TFormMain;

// What a decoder asks of the dispatcher after its work.
enum class AnswerEnd {
    Tail,    // run the dispatcher's tail; the drain goes on with the next byte
    EndTick, // the decoder emptied the answer buffer itself; the tick ends
};

class CConnection : public QObject {
    Q_OBJECT
public:
    using Decoder = std::function<AnswerEnd(const conn::AnswerLine&)>;

    explicit CConnection(TFormMain& form);
    ~CConnection() override;

    // The connection controller of a main controller (created with it).
    static CConnection& of(TFormMain& form);

    // ------------------------------------------------ registration
    // The decoder of a function id; a later registration replaces an earlier.
    void registerDecoder(int id, Decoder decoder);
    // The read handler of a group (its read button's click), used by read-all.
    void registerReader(int id, std::function<void()> reader);
    // Runs the read-all step that follows the answer of answeredId: advances
    // fnr and runs the next group's read handler. False when nothing follows.
    bool readAllNext(int answeredId);
    // Write-all's next step (provided by the write-all owner); none: nothing.
    std::function<void()> writeAllStep;

    // ------------------------------------------------ commands
    // Parses a sequence-notation text and places it in the exchange object.
    void sendSequence(std::string_view text);
    // Sends a command whose answer is decoded under id; only when Ready.
    void submitCommand(std::string_view text, int id);

    // ------------------------------------------------ the controller
    void timerTick();
    void startClick();
    void openConnection();
    void closeConnection();
    void programmerResClick();
    void manualCommandClick();

    // The maker's EMC; the build setting by default.
    int makerEmc;

private:
    enum class ByteEnd { Next, EndTick };

    ByteEnd processByte(unsigned char byte);
    ByteEnd dispatch(const std::string& line, bool success);
    ByteEnd tail(const std::string& line);
    void connectAnswer(const std::string& line);
    void disconnectAnswer();
    void disconnectRequest();
    void connectionEnd(const QString& statusText, bool zeroBuffer);
    bool engineFault();
    void emptyAnswerBuffer(bool zero = false);
    void endChains();
    void showElapsed();
    void log(const std::string& text);
    int32_t now() const;

    TFormMain& m_form;
    std::map<int, Decoder> m_decoders;
    std::map<int, std::function<void()>> m_readers;
    int m_startResult = 0; // what the engine's Start returned last
};
