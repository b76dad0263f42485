// The audio and ring settings on the window: the five edits kept in step with
// their scroll bars, automatic gain, the ring type list and the group-ring
// box, the read and write buttons of both registers (params/AudioGroup).
#pragma once

#include <QObject>

class CAudioGroup;
class IGroupWindow;

class CAudioView : public QObject {
    Q_OBJECT
public:
    CAudioView(IGroupWindow& window, CAudioGroup& group);

private:
    void connectAudioRules();
    void enableAudioButtons();
    void enableRingButtons();

    IGroupWindow& m_form;
};
