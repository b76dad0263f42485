// The DTMF alarm protocol of a unit: the protocol switch and five values,
// read and written by a two-command chain (register 2a under function id 17,
// then register 2c under 18). The values live in the unit model; the window's
// view of the group is app/DtmfView.
#pragma once

#include "connection/AnswerLine.h"

#include <QObject>
#include <QString>

#include <string>

class CConnection;
class IUnitContext;
enum class AnswerEnd;

class CDtmfGroup : public QObject {
    Q_OBJECT
public:
    CDtmfGroup(IUnitContext& context, CConnection& connection, QObject* parent);

    // Decoders (function ids 17 and 18): the values go into the model.
    AnswerEnd protocolAnswer(const conn::AnswerLine& line);
    AnswerEnd dtmfAnswer(const conn::AnswerLine& line);

    // Read and write the group. The write-all step differs from write only
    // for a group that holds no values at all: it is passed by without a
    // message.
    void read();
    void write();
    void writeAllStep();

    // The write and read buttons' names (the group's marks).
    static constexpr const char* kReadButton = "ButtonTV_R";
    static constexpr const char* kWriteButton = "ButtonTV_W";

signals:
    // The unit answered that its protocol is on: the feature package can no
    // longer be chosen.
    void protocolActiveRead();

private:
    enum class Chain { None, Read, Write };

    bool holdsNoValues() const;
    void endChain();

    IUnitContext& m_context;
    CConnection& m_connection;
    // Which chain this group's own button started; the shared group flags
    // must still be set for it to go on.
    Chain m_chain = Chain::None;
    // The second write of the chain, checked and filled when the button was pressed.
    std::string m_secondWrite;
};
