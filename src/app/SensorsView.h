// The sensors on the window: the four mode boxes with the rules that make
// them exclude each other, the three times as edits kept in step with their
// scroll bars (and the older shock group's bar and edit), and the read and
// write buttons of both groups (params/SensorsGroup).
#pragma once

#include <QObject>

class CSensorsGroup;
class IGroupWindow;

class CSensorsView : public QObject {
    Q_OBJECT
public:
    CSensorsView(IGroupWindow& window, CSensorsGroup& group);

private:
    void connectRules();
    void enableButtons();
    bool excludesOthers() const;
    void shocks1Click();
    void shocks2Click();
    void horizontalClick();
    void accelerometerClick();
    void shockBarMoved();
    void horizontalBarMoved();

    IGroupWindow& m_form;
    CSensorsGroup& m_group;
};
