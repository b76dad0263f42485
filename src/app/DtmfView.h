// The DTMF protocol on the window: the protocol switch, the five scroll bars
// with their read-only edits, and the read and write buttons of the group
// (params/DtmfGroup).
#pragma once

#include <QObject>

class CDtmfGroup;
class IGroupWindow;

class CDtmfView : public QObject {
    Q_OBJECT
public:
    CDtmfView(IGroupWindow& window, CDtmfGroup& group);

private:
    void enableButtons();

    IGroupWindow& m_form;
};
