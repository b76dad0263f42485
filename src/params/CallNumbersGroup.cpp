#include "params/CallNumbersGroup.h"

#include "app/WindowDefinition.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "params/CallNumbers.h"
#include "params/GroupToolkit.h"
#include "params/GroupWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace conn;
using params::RecordKind;

namespace {

// Shows a number read from an answer; an empty one gets the hint labelStatus9.
void showNumber(IGroupWindow& form, QLineEdit* edit, const std::string& number) {
    edit->setText(groupkit::fromDeviceText(number));
    if (number.empty())
        edit->setToolTip(form.text(TextKey::labelStatus9));
}

} // namespace

CCallNumbersGroup::CCallNumbersGroup(IGroupWindow& window, CConnection& connection)
    : QObject(&window.windowWidget()), m_form(window), m_connection(connection) {
    setObjectName(QStringLiteral("CCallNumbersGroup"));
    auto& ui = window.controls();

    connection.registerDecoder(FnAlarmNr, [this](const AnswerLine& l) { return alarmNrAnswer(l); });
    connection.registerDecoder(FnPin, [this](const AnswerLine& l) { return pinAnswer(l); });
    connection.registerDecoder(FnPcNumber, [this](const AnswerLine& l) { return pcNrAnswer(l); });
    connection.registerDecoder(FnBusyNumbers, [this](const AnswerLine& l) { return busyNoAnswer(l); });
    connection.registerDecoder(FnBusyTimer, [this](const AnswerLine& l) { return busyTimerAnswer(l); });
    connection.registerDecoder(FnOffHook, [this](const AnswerLine& l) { return offHookAnswer(l); });
    connection.registerDecoder(FnDialPause, [this](const AnswerLine& l) { return dialPauseAnswer(l); });

    connection.registerReader(FnAlarmNr, [this] { alarmNrReadClick(); });
    connection.registerReader(FnPin, [this] { pinReadClick(); });
    connection.registerReader(FnPcNumber, [this] { pcNrReadClick(); });
    connection.registerReader(FnBusyNumbers, [this] { busyNoReadClick(); });
    connection.registerReader(FnOffHook, [this] { offHookReadClick(); });
    connection.registerReader(FnDialPause, [this] { dialPauseReadClick(); });

    connection.registerWriter(FnAlarmNr, "ButtonAlarmNr_W", nullptr, [this] { alarmNrWriteClick(); });
    connection.registerWriter(FnPin, "ButtonPin_W", "ButtonPin_W", [this] { pinWriteClick(); });
    connection.registerWriter(FnOffHook, "ButtonOffHook_W", "ButtonOffHook_W",
                              [this] { offHookWriteClick(); });
    connection.registerWriter(FnBusyNumbers, "ButtonBusyNo_W", "ButtonBusyNoLumo_W",
                              [this] { busyNoWriteClick(); });
    connection.registerWriter(FnDialPause, "ButtonDialPause_W", nullptr, [this] { dialPauseWriteClick(); });
    connection.registerWriter(FnPcNumber, "ButtonPCNr_W", "ButtonPCNr_W", [this] { pcNrWriteClick(); });

    auto click = [this](QAbstractButton* b, void (CCallNumbersGroup::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    click(ui.ButtonAlarmNr_R, &CCallNumbersGroup::alarmNrReadClick);
    click(ui.ButtonAlarmNr_W, &CCallNumbersGroup::alarmNrWriteClick);
    click(ui.ButtonPin_R, &CCallNumbersGroup::pinReadClick);
    click(ui.ButtonPin_W, &CCallNumbersGroup::pinWriteClick);
    click(ui.ButtonPCNr_R, &CCallNumbersGroup::pcNrReadClick);
    click(ui.ButtonPCNr_W, &CCallNumbersGroup::pcNrWriteClick);
    click(ui.ButtonBusyNo_R, &CCallNumbersGroup::busyNoReadClick);
    click(ui.ButtonBusyNoLumo_R, &CCallNumbersGroup::busyNoReadClick);
    click(ui.ButtonBusyNo_W, &CCallNumbersGroup::busyNoWriteClick);
    click(ui.ButtonBusyNoLumo_W, &CCallNumbersGroup::busyNoWriteClick);
    click(ui.ButtonOffHook_R, &CCallNumbersGroup::offHookReadClick);
    click(ui.ButtonOffHook_W, &CCallNumbersGroup::offHookWriteClick);
    click(ui.ButtonDialPause_R, &CCallNumbersGroup::dialPauseReadClick);
    click(ui.ButtonDialPause_W, &CCallNumbersGroup::dialPauseWriteClick);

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
}

// ------------------------------------------------------------------ controls of the current view

QLineEdit* CCallNumbersGroup::alarmEdit() const {
    return m_form.isLumoView() ? m_form.controls().EditAlarmNrLumo : m_form.controls().EditAlarmNr;
}

QCheckBox* CCallNumbersGroup::alarmCheckBox() const {
    return m_form.isLumoView() ? m_form.controls().CheckBoxAlarmNrLumo
                                 : m_form.controls().CheckBoxAlarmNr;
}

std::array<QLineEdit*, 4> CCallNumbersGroup::busyEdits() const {
    auto& ui = m_form.controls();
    if (m_form.isLumoView())
        return {ui.EditBusyNoOneLumo, ui.EditBusyNoTwoLumo, ui.EditBusyNoThreeLumo, ui.EditBusyNoFourLumo};
    return {ui.EditBusyNoOne, ui.EditBusyNoTwo, ui.EditBusyNoThree, ui.EditBusyNoFour};
}

QPushButton* CCallNumbersGroup::busyReadButton() const {
    return m_form.isLumoView() ? m_form.controls().ButtonBusyNoLumo_R
                                 : m_form.controls().ButtonBusyNo_R;
}

QPushButton* CCallNumbersGroup::busyWriteButton() const {
    return m_form.isLumoView() ? m_form.controls().ButtonBusyNoLumo_W
                                 : m_form.controls().ButtonBusyNo_W;
}

bool CCallNumbersGroup::alarmNumberFits() {
    QLineEdit* edit = alarmEdit();
    if (params::numberFits(RecordKind::AlarmNumber, groupkit::deviceText(edit->text())))
        return true;
    m_form.refuseField(edit, edit->text());
    return false;
}

bool CCallNumbersGroup::busyNumbersFit() {
    for (QLineEdit* edit : busyEdits()) {
        if (!params::numberFits(RecordKind::BusyNumber, groupkit::deviceText(edit->text()))) {
            m_form.refuseField(edit, edit->text());
            return false;
        }
    }
    if (m_form.isLumoView()) // the chain ends with the alarm-number write
        return alarmNumberFits();
    // The chain ends with the busy timer. An empty timer field means the
    // group was never read or loaded: the scroll bar's start position would
    // be written as a value nobody saw.
    if (m_form.controls().EditBusyTimer->text().isEmpty()) {
        m_form.refuseNotANumber(m_form.controls().EditBusyTimer, QString());
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ buttons

void CCallNumbersGroup::alarmNrReadClick() {
    m_connection.submitCommand(cmd::AlarmNrRead, FnAlarmNr);
}

void CCallNumbersGroup::alarmNrWriteClick() {
    if (!alarmNumberFits())
        return;
    m_connection.submitCommand(params::alarmNumberWriteCommand(groupkit::deviceText(alarmEdit()->text()),
                                                               alarmCheckBox()->isChecked()),
                               FnAlarmNr);
}

void CCallNumbersGroup::pinReadClick() {
    m_connection.submitCommand(cmd::PinRead, FnPin);
}

void CCallNumbersGroup::pinWriteClick() {
    QLineEdit* edit = m_form.controls().EditPin;
    const std::string pin = groupkit::deviceText(edit->text());
    if (!params::pinFits(pin)) {
        m_form.refuseField(edit, edit->text());
        return;
    }
    m_connection.submitCommand(params::pinWriteCommand(pin), FnPin);
}

void CCallNumbersGroup::pcNrReadClick() {
    m_connection.submitCommand(cmd::PcNumberRead, FnPcNumber);
}

void CCallNumbersGroup::pcNrWriteClick() {
    QLineEdit* edit = m_form.controls().EditPCNummer;
    const std::string number = groupkit::deviceText(edit->text());
    if (!params::numberFits(RecordKind::PcNumber, number)) {
        m_form.refuseField(edit, edit->text());
        return;
    }
    m_connection.submitCommand(params::pcNumberWriteCommand(number), FnPcNumber);
}

void CCallNumbersGroup::busyNoReadClick() {
    m_connection.submitGroupRead(params::busyNumberReadCommand(0), FnBusyNumbers);
}

void CCallNumbersGroup::busyNoWriteClick() {
    // Every number of the chain is checked before the first is sent, so a
    // refused one never leaves the unit with half the group written.
    if (!busyNumbersFit())
        return;
    m_connection.submitGroupWrite(
        params::busyNumberWriteCommand(0, groupkit::deviceText(busyEdits()[0]->text())), FnBusyNumbers);
}

void CCallNumbersGroup::offHookReadClick() {
    m_connection.submitCommand(cmd::OffHookRead, FnOffHook);
}

void CCallNumbersGroup::offHookWriteClick() {
    auto& ui = m_form.controls();
    int mode = -1;
    const QRadioButton* radios[] = {ui.RadioButtonOffHook_0, ui.RadioButtonOffHook_1, ui.RadioButtonOffHook_2,
                                    ui.RadioButtonOffHook_3};
    for (int i = 0; i < 4; ++i)
        if (radios[i]->isChecked())
            mode = i;
    if (mode < 0) {
        // Without a chosen mode the write would send a mode nobody chose.
        m_form.reportRefusal(
            m_form.programText("txtNoOffHookMode", "Off-hook: no mode is chosen; nothing was written."));
        return;
    }
    const auto time = params::onHookValue(groupkit::deviceText(ui.EditOnHook->text()));
    if (!time) {
        m_form.refuseNotANumber(ui.EditOnHook, ui.EditOnHook->text());
        return;
    }
    m_connection.submitCommand(params::offHookWriteCommand(mode, *time), FnOffHook);
}

void CCallNumbersGroup::dialPauseReadClick() {
    m_connection.submitCommand(cmd::DialPauseRead, FnDialPause);
}

void CCallNumbersGroup::dialPauseWriteClick() {
    if (m_form.isLumoView())
        return;
    // The command carries the unit's pause time along with the switch. Before
    // it was read from this unit the word is a start value (or another
    // unit's): writing it would overwrite the unit's pause time.
    if (m_dialPauseUnit != m_form.unitSerialNumber()) {
        m_form.reportRefusal(
            m_form.programText("txtNotReadFromUnit", "%1: not read from this unit; nothing was written.")
                .arg(m_form.fieldCaption(m_form.controls().CheckBoxDialPause)));
        return;
    }
    m_connection.submitCommand(
        params::dialPauseWriteCommand(m_form.controls().CheckBoxDialPause->isChecked(), dialPauseWord),
        FnDialPause);
}

// ------------------------------------------------------------------ change rules

void CCallNumbersGroup::alarmEditChange() {
    auto& ui = m_form.controls();
    if (m_form.isLumoView()) {
        m_form.updateWriteButton(ui.EditAlarmNrLumo, 0, ui.ButtonBusyNoLumo_W);
        ui.ButtonBusyNoLumo_R->setEnabled(true);
    } else {
        m_form.updateWriteButton(ui.EditAlarmNr, 0, ui.ButtonAlarmNr_W);
        ui.ButtonAlarmNr_R->setEnabled(true);
    }
    confirmationRule();
}

void CCallNumbersGroup::alarmCheckClick() {
    auto& ui = m_form.controls();
    if (m_form.isLumoView()) {
        m_form.updateWriteButton(ui.EditAlarmNrLumo, 0, ui.ButtonBusyNoLumo_W);
        ui.ButtonBusyNoLumo_R->setEnabled(true);
    } else {
        m_form.updateWriteButton(ui.EditAlarmNr, 0, ui.ButtonAlarmNr_W);
        ui.ButtonAlarmNr_R->setEnabled(true);
    }
}

void CCallNumbersGroup::busyEditChange(QLineEdit* edit) {
    m_form.updateWriteButton(edit, 0, busyWriteButton());
    busyReadButton()->setEnabled(true);
    confirmationRule();
}

void CCallNumbersGroup::confirmationRule() {
    if (!alarmEdit()->text().isEmpty())
        return;
    for (QLineEdit* e : busyEdits())
        if (!e->text().isEmpty())
            return;
    m_form.controls().CheckBoxConfirmation->setChecked(false);
}

void CCallNumbersGroup::pinEditChange() {
    m_form.updateWriteButton(m_form.controls().EditPin, 4, m_form.controls().ButtonPin_W);
    m_form.controls().ButtonPin_R->setEnabled(true);
}

void CCallNumbersGroup::pcNrEditChange() {
    m_form.updateWriteButton(m_form.controls().EditPCNummer, 0, m_form.controls().ButtonPCNr_W);
    m_form.controls().ButtonPCNr_R->setEnabled(true);
}

void CCallNumbersGroup::enableBusyButtons() {
    m_form.controls().ButtonBusyNo_R->setEnabled(true);
    m_form.controls().ButtonBusyNo_W->setEnabled(true);
}

void CCallNumbersGroup::confirmationClick() {
    auto& ui = m_form.controls();
    enableBusyButtons();
    if (ui.CheckBoxConfirmation->isChecked() && !m_form.isShowingAnswer())
        ui.CheckBoxPersonalAlarmQL->setChecked(false);
}

void CCallNumbersGroup::confirmationEditChange() {
    auto& ui = m_form.controls();
    const QString text = ui.EditConfirmation->text();
    if (!text.isEmpty() && decToInt(groupkit::deviceText(text)) > 2)
        ui.EditConfirmation->setText(QStringLiteral("2")); // runs this rule again
    // The field belongs to no command; it enables the write only when the
    // busy group shows values (read, typed or loaded): the view setup sets it
    // after emptying the group, and a write of the empty group would wipe
    // the unit's busy numbers.
    bool showsValues = !ui.EditBusyTimer->text().isEmpty();
    for (QLineEdit* e : {ui.EditBusyNoOne, ui.EditBusyNoTwo, ui.EditBusyNoThree, ui.EditBusyNoFour})
        showsValues = showsValues || !e->text().isEmpty();
    if (showsValues)
        ui.ButtonBusyNo_W->setEnabled(true);
    ui.ButtonBusyNo_R->setEnabled(true);
}

void CCallNumbersGroup::offHookRadioClick() {
    m_form.controls().ButtonOffHook_R->setEnabled(true);
    m_form.controls().ButtonOffHook_W->setEnabled(true);
}

void CCallNumbersGroup::onHookEditChange() {
    auto& ui = m_form.controls();
    const QString text = ui.EditOnHook->text();
    if (!text.isEmpty() && decToInt(groupkit::deviceText(text)) > 255)
        ui.EditOnHook->setText(QStringLiteral("255")); // runs this rule again
    ui.ButtonOffHook_R->setEnabled(true);
    ui.ButtonOffHook_W->setEnabled(true);
}

void CCallNumbersGroup::dialPauseClick() {
    if (m_form.isLumoView())
        return;
    m_form.controls().ButtonDialPause_R->setEnabled(true);
    m_form.controls().ButtonDialPause_W->setEnabled(true);
}

// ------------------------------------------------------------------ answers

AnswerEnd CCallNumbersGroup::alarmNrAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    auto& ui = m_form.controls();
    alarmCheckBox()->setChecked(params::alarmFlagFromAnswer(line));
    showNumber(m_form, alarmEdit(), params::numberFromAnswer(line, 5));
    if (m_form.isLumoView()) {
        groupkit::valueShown(ui.ButtonBusyNoLumo_R, ui.ButtonBusyNoLumo_W);
    } else {
        groupkit::valueShown(ui.ButtonAlarmNr_R, ui.ButtonAlarmNr_W);
    }
    if (m_connection.groupWriting()) {
        // The alarm-number write that ends a busy-number write in the Lumo view.
        m_connection.endGroupCommands();
    }
    return AnswerEnd::Done;
}

AnswerEnd CCallNumbersGroup::pinAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    auto& ui = m_form.controls();
    ui.EditPin->setText(groupkit::fromDeviceText(params::pinFromAnswer(line)));
    return groupkit::valueShown(ui.ButtonPin_R, ui.ButtonPin_W);
}

AnswerEnd CCallNumbersGroup::pcNrAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    auto& ui = m_form.controls();
    showNumber(m_form, ui.EditPCNummer, params::numberFromAnswer(line, 4));
    return groupkit::valueShown(ui.ButtonPCNr_R, ui.ButtonPCNr_W);
}

AnswerEnd CCallNumbersGroup::busyNoAnswer(const AnswerLine& line) {
    if (!line.isSuccess()) {
        m_connection.endGroupCommands();
        return AnswerEnd::Stop;
    }
    const char k = line.at(4);
    const int shown = (k == '0' || k == '1' || k == '2') ? k - '0' : 3;
    const auto edits = busyEdits();
    showNumber(m_form, edits[static_cast<std::size_t>(shown)], params::numberFromAnswer(line, 5));

    bool sent = false;
    if (shown < 3) {
        const int next = shown + 1;
        if (m_connection.groupWriting()) {
            const std::string number = groupkit::deviceText(edits[static_cast<std::size_t>(next)]->text());
            // Checked again: the technician may have typed while the chain ran.
            if (!busyNumbersFit())
                return AnswerEnd::Stop;
            sent = m_connection.submitCommand(params::busyNumberWriteCommand(next, number), FnBusyNumbers);
        } else if (m_connection.groupReading()) {
            sent = m_connection.submitCommand(params::busyNumberReadCommand(next), FnBusyNumbers);
        } else {
            return AnswerEnd::Done; // a single answer outside a chain
        }
    } else if (m_connection.groupWriting()) {
        if (m_form.isLumoView()) {
            if (!alarmNumberFits())
                return AnswerEnd::Stop;
            sent = m_connection.submitCommand(
                params::alarmNumberWriteCommand(groupkit::deviceText(alarmEdit()->text()),
                                                alarmCheckBox()->isChecked()),
                FnAlarmNr);
        } else {
            sent = m_connection.submitCommand(
                params::busyTimerWriteCommand(m_form.controls().CheckBoxConfirmation->isChecked(),
                                              m_form.controls().ScrollBarBusyTimer->value()),
                FnBusyTimer);
        }
    } else if (m_connection.groupReading()) {
        sent = m_connection.submitCommand(cmd::BusyTimerRead, FnBusyTimer);
    } else {
        return AnswerEnd::Done;
    }
    return sent ? AnswerEnd::Pending : AnswerEnd::Stop;
}

AnswerEnd CCallNumbersGroup::busyTimerAnswer(const AnswerLine& line) {
    m_connection.endGroupCommands();
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = params::busyTimerFromAnswer(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const params::BusyTimer& timer = *decoded;
    auto& ui = m_form.controls();
    ui.ScrollBarBusyTimer->setValue(timer.position);
    ui.EditBusyTimer->setText(QString::number(ui.ScrollBarBusyTimer->value()));
    ui.ScrollBarBusyTimer->setEnabled(true);
    ui.CheckBoxConfirmation->setChecked(timer.confirmation);
    groupkit::valueShown(ui.ButtonBusyNo_R, ui.ButtonBusyNo_W);
    if (m_form.isLumoView()) {
        // The Lumo busy numbers shown by this chain enabled the Lumo pair.
        groupkit::valueShown(ui.ButtonBusyNoLumo_R, ui.ButtonBusyNoLumo_W);
    }
    return AnswerEnd::Done;
}

AnswerEnd CCallNumbersGroup::offHookAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = params::offHookFromAnswer(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const params::OffHook& o = *decoded;
    auto& ui = m_form.controls();
    QRadioButton* radios[] = {ui.RadioButtonOffHook_0, ui.RadioButtonOffHook_1, ui.RadioButtonOffHook_2,
                              ui.RadioButtonOffHook_3};
    radios[o.mode]->setChecked(true);
    ui.EditOnHook->setText(QString::number(o.onHookTime));
    return groupkit::valueShown(ui.ButtonOffHook_R, ui.ButtonOffHook_W);
}

AnswerEnd CCallNumbersGroup::dialPauseAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = params::dialPauseFromAnswer(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const params::DialPause& d = *decoded;
    auto& ui = m_form.controls();
    dialPauseWord = d.word;
    m_dialPauseUnit = m_form.unitSerialNumber();
    ui.CheckBoxDialPause->setChecked(d.on);
    return groupkit::valueShown(ui.ButtonDialPause_R, ui.ButtonDialPause_W);
}
