/*
 * Wires the call-number controls of the group window to CCallNumbersGroup and keeps their read and
 * write buttons in step with what the user changes. Each read or write button click is passed to a
 * member function of the group. Each field change runs a change rule here, which enables the
 * matching read button and marks the write button through the window's updateWriteButton or
 * markWrite. Several controls exist twice, once for each view, and the accessors use isLumoView to
 * pick the one that is shown. The group's answers come back through emptyNumberRead and
 * busyTimerRead. The view is a child of the group, so it is deleted with it.
 */
#include "app/CallNumbersView.h"

#include "app/EditBar.h"
#include "app/WindowDefinition.h"
#include "config/ConfigDocument.h"
#include "params/CallNumbers.h"
#include "params/CallNumbersGroup.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using conn::decToInt;

CCallNumbersView::CCallNumbersView(IGroupWindow& window, CCallNumbersGroup& group)
    : QObject(&group), m_form(window) {
    setObjectName(QStringLiteral("CCallNumbersView"));
    auto& ui = window.controls();

    // The group is the connection context, so clicks stop reaching the handler once the group is
    // destroyed; the handler is stored as a member pointer and called on that group.
    auto click = [&group](QAbstractButton* b, void (CCallNumbersGroup::*handler)()) {
        connect(b, &QAbstractButton::clicked, &group, [&group, handler] { (group.*handler)(); });
    };
    click(ui.ButtonAlarmNr_R, &CCallNumbersGroup::alarmNrRead);
    click(ui.ButtonAlarmNr_W, &CCallNumbersGroup::alarmNrWrite);
    click(ui.ButtonPin_R, &CCallNumbersGroup::pinRead);
    click(ui.ButtonPin_W, &CCallNumbersGroup::pinWrite);
    click(ui.ButtonPCNr_R, &CCallNumbersGroup::pcNrRead);
    click(ui.ButtonPCNr_W, &CCallNumbersGroup::pcNrWrite);
    click(ui.ButtonBusyNo_R, &CCallNumbersGroup::busyNoRead);
    // The full and the lumo busy buttons run the same group handlers.
    click(ui.ButtonBusyNoLumo_R, &CCallNumbersGroup::busyNoRead);
    click(ui.ButtonBusyNo_W, &CCallNumbersGroup::busyNoWrite);
    click(ui.ButtonBusyNoLumo_W, &CCallNumbersGroup::busyNoWrite);
    click(ui.ButtonOffHook_R, &CCallNumbersGroup::offHookRead);
    click(ui.ButtonOffHook_W, &CCallNumbersGroup::offHookWrite);
    click(ui.ButtonDialPause_R, &CCallNumbersGroup::dialPauseRead);
    click(ui.ButtonDialPause_W, &CCallNumbersGroup::dialPauseWrite);

    // Both views' alarm controls share one rule, and that rule works from the view that is shown,
    // not from the control that sent the signal.
    for (QLineEdit* e : {ui.EditAlarmNr, ui.EditAlarmNrLumo})
        connect(e, &QLineEdit::textChanged, this, [this] { alarmEditChange(); });
    for (QCheckBox* c : {ui.CheckBoxAlarmNr, ui.CheckBoxAlarmNrLumo})
        connect(c, &QCheckBox::toggled, this, [this] { alarmCheckClick(); });
    for (QLineEdit* e :
         {ui.EditBusyNoOne, ui.EditBusyNoTwo, ui.EditBusyNoThree, ui.EditBusyNoFour, ui.EditBusyNoOneLumo,
          ui.EditBusyNoTwoLumo, ui.EditBusyNoThreeLumo, ui.EditBusyNoFourLumo})
        connect(e, &QLineEdit::textChanged, this, [this, e] { busyEditChange(e); });
    connect(ui.EditPin, &QLineEdit::textChanged, this, [this] { pinEditChange(); });
    connect(ui.EditPCNummer, &QLineEdit::textChanged, this, [this] { pcNrEditChange(); });
    // The edit and the scroll bar are bound within the busy-timer range, and moving the bar
    // enables the busy buttons.
    groupkit::bindEditBar(this, ui.EditBusyTimer, ui.ScrollBarBusyTimer,
                          {.range = {params::kBusyTimerMin, params::kBusyTimerMax},
                           .barMoved = [this](int) { enableBusyButtons(); }});
    connect(ui.CheckBoxConfirmation, &QCheckBox::toggled, this, [this] { confirmationClick(); });
    connect(ui.EditConfirmation, &QLineEdit::textChanged, this, [this] { confirmationEditChange(); });
    for (QRadioButton* r :
         {ui.RadioButtonOffHook_0, ui.RadioButtonOffHook_1, ui.RadioButtonOffHook_2, ui.RadioButtonOffHook_3})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                offHookRadioClick();
        });
    connect(ui.EditOnHook, &QLineEdit::textChanged, this, [this] { onHookEditChange(); });
    connect(ui.CheckBoxDialPause, &QCheckBox::toggled, this, [this] { dialPauseClick(); });

    connect(&group, &CCallNumbersGroup::emptyNumberRead, this, &CCallNumbersView::emptyNumberRead);
    // The busy-timer scroll bar is enabled when the group reports a busy-timer read.
    connect(&group, &CCallNumbersGroup::busyTimerRead, this,
            [this] { m_form.controls().ScrollBarBusyTimer->setEnabled(true); });
}

// ------------------------------------------------------------------ controls of the current view

QLineEdit* CCallNumbersView::alarmEdit() const {
    // The alarm field of the view that is shown.
    return m_form.isLumoView() ? m_form.controls().EditAlarmNrLumo : m_form.controls().EditAlarmNr;
}

std::array<QLineEdit*, 4> CCallNumbersView::busyEdits() const {
    auto& ui = m_form.controls();
    if (m_form.isLumoView())
        return {ui.EditBusyNoOneLumo, ui.EditBusyNoTwoLumo, ui.EditBusyNoThreeLumo, ui.EditBusyNoFourLumo};
    return {ui.EditBusyNoOne, ui.EditBusyNoTwo, ui.EditBusyNoThree, ui.EditBusyNoFour};
}

QPushButton* CCallNumbersView::busyReadButton() const {
    return m_form.isLumoView() ? m_form.controls().ButtonBusyNoLumo_R : m_form.controls().ButtonBusyNo_R;
}

QPushButton* CCallNumbersView::busyWriteButton() const {
    return m_form.isLumoView() ? m_form.controls().ButtonBusyNoLumo_W : m_form.controls().ButtonBusyNo_W;
}

// ------------------------------------------------------------------ change rules

void CCallNumbersView::alarmEditChange() {
    alarmCheckClick();
    confirmationRule();
}

// In the lumo view the alarm field drives the lumo busy write and read buttons; in the full view
// it drives the alarm buttons.
void CCallNumbersView::alarmCheckClick() {
    auto& ui = m_form.controls();
    if (m_form.isLumoView()) {
        m_form.updateWriteButton(ui.EditAlarmNrLumo, 0, ui.ButtonBusyNoLumo_W);
        ui.ButtonBusyNoLumo_R->setEnabled(true);
    } else {
        m_form.updateWriteButton(ui.EditAlarmNr, 0, ui.ButtonAlarmNr_W);
        ui.ButtonAlarmNr_R->setEnabled(true);
    }
}

void CCallNumbersView::busyEditChange(QLineEdit* edit) {
    m_form.updateWriteButton(edit, 0, busyWriteButton());
    busyReadButton()->setEnabled(true);
    // Emptying a busy field may leave the shown view with no numbers at all, which clears the
    // confirmation.
    confirmationRule();
}

// Clears the confirmation check box only when the alarm field and all four busy fields of the
// shown view are empty. For example, with the alarm field empty and the second busy field holding
// "123", the rule returns at that field and the box stays as it is.
void CCallNumbersView::confirmationRule() {
    if (!alarmEdit()->text().isEmpty())
        return;
    for (QLineEdit* e : busyEdits())
        if (!e->text().isEmpty())
            return;
    m_form.controls().CheckBoxConfirmation->setChecked(false);
}

void CCallNumbersView::pinEditChange() {
    // The PIN passes 4 where the other fields pass 0.
    m_form.updateWriteButton(m_form.controls().EditPin, 4, m_form.controls().ButtonPin_W);
    m_form.controls().ButtonPin_R->setEnabled(true);
}

void CCallNumbersView::pcNrEditChange() {
    m_form.updateWriteButton(m_form.controls().EditPCNummer, 0, m_form.controls().ButtonPCNr_W);
    m_form.controls().ButtonPCNr_R->setEnabled(true);
}

// Acts on the full view's busy buttons, whichever view is shown.
void CCallNumbersView::enableBusyButtons() {
    m_form.controls().ButtonBusyNo_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonBusyNo_W, true);
}

void CCallNumbersView::confirmationClick() {
    auto& ui = m_form.controls();
    enableBusyButtons();
    // Checking the confirmation unchecks the personal-alarm box, except while isShowingAnswer is
    // true; unchecking the confirmation changes nothing else.
    if (ui.CheckBoxConfirmation->isChecked() && !m_form.isShowingAnswer())
        ui.CheckBoxPersonalAlarmQL->setChecked(false);
}

void CCallNumbersView::confirmationEditChange() {
    auto& ui = m_form.controls();
    const QString text = ui.EditConfirmation->text();
    // Values above 2 are clamped. Typing "5" makes decToInt return 5, so the text is set to "2",
    // and the rule then runs again with 2 and keeps it.
    if (!text.isEmpty() && decToInt(groupkit::deviceText(text)) > 2)
        ui.EditConfirmation->setText(QStringLiteral("2")); // runs this rule again
    // The field belongs to no command; it enables the write only when the
    // busy group shows values (read, typed or loaded): the view setup sets it
    // after emptying the group, and a write of the empty group would wipe
    // the unit's busy numbers.
    bool showsValues = !ui.EditBusyTimer->text().isEmpty();
    // Checks only the full view's busy fields and the busy-timer edit, whichever view is shown.
    for (QLineEdit* e : {ui.EditBusyNoOne, ui.EditBusyNoTwo, ui.EditBusyNoThree, ui.EditBusyNoFour})
        showsValues = showsValues || !e->text().isEmpty();
    if (showsValues)
        m_form.markWrite(ui.ButtonBusyNo_W, true);
    ui.ButtonBusyNo_R->setEnabled(true);
}

void CCallNumbersView::offHookRadioClick() {
    m_form.controls().ButtonOffHook_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonOffHook_W, true);
}

void CCallNumbersView::onHookEditChange() {
    auto& ui = m_form.controls();
    const QString text = ui.EditOnHook->text();
    // For example, "300" becomes "255". The second run of the rule sees 255, leaves the text
    // alone, and marks the buttons.
    if (!text.isEmpty() && decToInt(groupkit::deviceText(text)) > 255)
        ui.EditOnHook->setText(QStringLiteral("255")); // runs this rule again
    ui.ButtonOffHook_R->setEnabled(true);
    m_form.markWrite(ui.ButtonOffHook_W, true);
}

void CCallNumbersView::dialPauseClick() {
    // In the lumo view the dial-pause box leaves the buttons as they are.
    if (m_form.isLumoView())
        return;
    m_form.controls().ButtonDialPause_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonDialPause_W, true);
}

// ------------------------------------------------------------------ answers

// A number the unit holds none of: the hint of its field (in the view shown)
// says so.
void CCallNumbersView::emptyNumberRead(int row) {
    // row indexes elementTable with no range check here, so the caller must pass a valid index.
    const config::ConfigElement& e = config::elementTable()[static_cast<std::size_t>(row)];
    const char* name = m_form.isLumoView() ? e.lumoControl : e.fullControl;
    // When no field of that object name exists in the window, nothing is changed; the tooltip is
    // not cleared anywhere in this file.
    if (auto* edit = m_form.windowWidget().findChild<QLineEdit*>(QLatin1String(name)))
        edit->setToolTip(m_form.text(TextKey::labelStatus9));
}
