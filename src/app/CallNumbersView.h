// The call-numbers group on the window, in both views: the number fields,
// the busy timer's edit and scroll bar, the confirmation, the off-hook radio
// buttons with the on-hook time, the dial pause, their read and write buttons
// and the change rules of the fields (params/CallNumbersGroup).
#pragma once

#include <QObject>

#include <array>

class CCallNumbersGroup;
class IGroupWindow;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CCallNumbersView : public QObject {
    Q_OBJECT
public:
    CCallNumbersView(IGroupWindow& window, CCallNumbersGroup& group);

private:
    // The controls of the current view.
    QLineEdit* alarmEdit() const;
    std::array<QLineEdit*, 4> busyEdits() const;
    QPushButton* busyReadButton() const;
    QPushButton* busyWriteButton() const;

    void alarmEditChange();
    void alarmCheckClick();
    void busyEditChange(QLineEdit* edit);
    void confirmationRule();
    void pinEditChange();
    void pcNrEditChange();
    void enableBusyButtons();
    void confirmationClick();
    void confirmationEditChange();
    void offHookRadioClick();
    void onHookEditChange();
    void dialPauseClick();
    void emptyNumberRead(int row);

    IGroupWindow& m_form;
};
