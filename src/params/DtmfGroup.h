// The DTMF alarm protocol on the window: the protocol switch, the five scroll
// bars with their read-only edits, and the two-command chain of the read and
// write buttons (register 2a under function id 17, then register 2c under 18).
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

#include <string>

class CConnection;
class IGroupWindow;
enum class AnswerEnd;

class CDtmfGroup : public QObject {
    Q_OBJECT
public:
    CDtmfGroup(IGroupWindow& window, CConnection& connection);

    // Decoders (function ids 17 and 18).
    AnswerEnd protocolAnswer(const conn::AnswerLine& line);
    AnswerEnd dtmfAnswer(const conn::AnswerLine& line);

    // Button handlers. The write-all step differs from the click only for a
    // group that holds no values at all: it is passed by without a message.
    void readClick();
    void writeClick();
    void writeAllStep();

private:
    enum class Chain { None, Read, Write };

    void enableButtons();
    bool holdsNoValues() const;
    void endChain();

    IGroupWindow& m_form;
    CConnection& m_connection;
    // Which chain this group's own button started; the shared group flags
    // must still be set for it to go on.
    Chain m_chain = Chain::None;
    // The second write of the chain, checked and filled when the button was pressed.
    std::string m_secondWrite;
};
