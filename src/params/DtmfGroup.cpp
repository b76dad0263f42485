#include "params/DtmfGroup.h"

#include "app/WindowDefinition.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "params/Dtmf.h"
#include "params/GroupToolkit.h"
#include "params/GroupWindow.h"
#include "params/NumberText.h"

#include <QLineEdit>
#include <QScrollBar>

using namespace conn;
using namespace params;

namespace {
// The edit and scroll bar of each value, with the codec's range and the
// edit's rule.
struct ValuePair {
    QLineEdit* edit;
    QScrollBar* bar;
    groupkit::ValueRange range;
    int (*position)(const std::string&);
};

std::array<ValuePair, 5> valuePairs(Ui::TFormMain& ui) {
    return {{
        {ui.EditTV_BS_Anzahl,
         ui.ScrollBarTV_BS_Anzahl,
         {kBaseStationsMin, kBaseStationsMax},
         baseStationsPosition},
        {ui.EditTV_BS_Laenge, ui.ScrollBarTV_BS_Laenge, {kParkLengthMin, kParkLengthMax}, parkLengthPosition},
        {ui.EditTV_DTMF_On, ui.ScrollBarTV_DTMF_On, {kTimingMinMs, kTimingMaxMs}, timingPosition},
        {ui.EditTV_DTMF_Off, ui.ScrollBarTV_DTMF_Off, {kTimingMinMs, kTimingMaxMs}, timingPosition},
        {ui.EditTV_DTMF_Vol, ui.ScrollBarTV_DTMF_Vol, {kDtmfVolumeMin, kDtmfVolumeMax}, volumePosition},
    }};
}
} // namespace

CDtmfGroup::CDtmfGroup(IGroupWindow& window, CConnection& connection)
    : QObject(&window.windowWidget()), m_form(window), m_connection(connection) {
    setObjectName(QStringLiteral("CDtmfGroup"));
    auto& ui = window.controls();
    connection.registerDecoder(FnAlarmProtocol, [this](const AnswerLine& l) { return protocolAnswer(l); });
    connection.registerDecoder(FnDtmf, [this](const AnswerLine& l) { return dtmfAnswer(l); });
    connection.registerReader(FnAlarmProtocol, [this] { readClick(); });
    connection.registerWriter(FnAlarmProtocol, "ButtonTV_W", "ButtonTV_W", [this] { writeAllStep(); });

    connect(ui.ButtonTV_R, &QAbstractButton::clicked, this, [this] { readClick(); });
    connect(ui.ButtonTV_W, &QAbstractButton::clicked, this, [this] { writeClick(); });

    // The protocol switch: the parameters can be changed only while it is on.
    connect(ui.CheckBoxTVProtokoll, &QAbstractButton::toggled, this, [this](bool checked) {
        enableButtons();
        m_form.controls().GroupBoxTV->setEnabled(checked);
    });

    // The edits follow their bars; decoders and loading write the edits,
    // whose rules move the bars (with the clamps of each value).
    for (const ValuePair& p : valuePairs(ui)) {
        groupkit::bindEditBar(this, p.edit, p.bar,
                              {.range = p.range,
                               .position = [this, p](const QString& text) -> std::optional<int> {
                                   const std::string t = groupkit::deviceText(text);
                                   // An emptied edit holds no value: the bar is left alone, so that the
                                   // edit is not filled again with a value nobody read or chose.
                                   if (t.empty()) {
                                       m_form.setBackground(p.edit, StatusColour::White);
                                       return std::nullopt;
                                   }
                                   // A text that is no number is marked on the field; the write refuses it.
                                   m_form.setBackground(p.edit, isDecimalNumber(t) ? StatusColour::White
                                                                                     : StatusColour::Red);
                                   return p.position(t);
                               },
                               .barMoved = [this](int) { enableButtons(); }});
    }
}

void CDtmfGroup::enableButtons() {
    m_form.controls().ButtonTV_R->setEnabled(true);
    m_form.controls().ButtonTV_W->setEnabled(true);
}

bool CDtmfGroup::holdsNoValues() const {
    for (const ValuePair& p : valuePairs(m_form.controls()))
        if (!p.edit->text().trimmed().isEmpty())
            return false;
    return true;
}


void CDtmfGroup::endChain() {
    m_chain = Chain::None;
    m_connection.endGroupCommands();
}

// ------------------------------------------------------------------ buttons

void CDtmfGroup::readClick() {
    // The chain is marked only for a command that was sent: a mark left
    // behind would turn the next answer of another group into a chain step.
    if (m_connection.submitGroupRead(cmd::AlarmProtocolRead, FnAlarmProtocol)) {
        m_chain = Chain::Read;
    }
}

void CDtmfGroup::writeAllStep() {
    // The view setup leaves the write button enabled; a group that was never
    // read, loaded or edited has nothing to write.
    if (holdsNoValues()) {
        m_form.debugLog(groupkit::deviceText(
                              QString::asprintf("%d[%d]: ", m_form.logTime(), m_connection.ticks()) +
                              m_form.programText("txtDtmfNoValues",
                                                   "DTMF protocol: no values read or loaded - not written")) +
                          "\n");
        return;
    }
    writeClick();
}

void CDtmfGroup::writeClick() {
    auto& ui = m_form.controls();
    if (holdsNoValues()) {
        m_form.reportRefusal(
            m_form.programText("txtDtmfNoValues", "DTMF protocol: no values read or loaded - not written"));
        return;
    }
    // Both commands are checked before the first is sent: the bars write what
    // the edits show only while every edit holds a number.
    for (const ValuePair& p : valuePairs(ui)) {
        if (!isDecimalNumber(groupkit::deviceText(p.edit->text()))) {
            m_form.reportRefusal(m_form
                                       .programText("txtDtmfValueRefused",
                                                    "%1: no valid value - the DTMF protocol was not written")
                                       .arg(m_form.fieldCaption(p.edit)));
            return;
        }
    }
    const std::string first =
        protocolWriteCommand(ui.CheckBoxTVProtokoll->isChecked(), ui.ScrollBarTV_BS_Anzahl->value(),
                             ui.ScrollBarTV_BS_Laenge->value());
    m_secondWrite = dtmfWriteCommand(ui.ScrollBarTV_DTMF_On->value(), ui.ScrollBarTV_DTMF_Off->value(),
                                     ui.ScrollBarTV_DTMF_Vol->value());
    if (m_connection.submitGroupWrite(first, FnAlarmProtocol)) {
        m_chain = Chain::Write;
    }
}

// ------------------------------------------------------------------ decoders

AnswerEnd CDtmfGroup::protocolAnswer(const AnswerLine& line) {
    if (!line.isSuccess()) {
        endChain();
        return AnswerEnd::Stop;
    }
    auto& ui = m_form.controls();
    const ProtocolAnswer a = decodeProtocol(line);
    if (a.active) {
        ui.CheckBoxTVProtokoll->setChecked(true);
        ui.ComboBoxFeaturePack->setEnabled(false);
        ui.EditFeaturePack->setEnabled(false);
    } else {
        ui.CheckBoxTVProtokoll->setChecked(false);
    }
    ui.EditTV_BS_Anzahl->setText(groupkit::fromDeviceText(a.baseStations));
    ui.EditTV_BS_Laenge->setText(groupkit::fromDeviceText(a.parkLength));

    // The second command follows only for the chain this group started and
    // while its flag is still set.
    const Chain chain = m_chain;
    if (chain == Chain::Write && m_connection.groupWriting()) {
        if (m_connection.submitCommand(m_secondWrite, FnDtmf))
            return AnswerEnd::Pending;
    } else if (chain == Chain::Read && m_connection.groupReading()) {
        if (m_connection.submitCommand(cmd::DtmfRead, FnDtmf))
            return AnswerEnd::Pending;
    } else {
        endChain();
        return AnswerEnd::Done;
    }
    // The second command could not be sent: the chain ends here.
    endChain();
    return AnswerEnd::Stop;
}

AnswerEnd CDtmfGroup::dtmfAnswer(const AnswerLine& line) {
    endChain();
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    const auto decoded = decodeDtmf(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const DtmfAnswer& a = *decoded;
    auto& ui = m_form.controls();
    ui.EditTV_DTMF_On->setText(groupkit::fromDeviceText(timingText(a.pulseMs)));
    ui.EditTV_DTMF_Off->setText(groupkit::fromDeviceText(timingText(a.pauseMs)));
    ui.EditTV_DTMF_Vol->setText(groupkit::fromDeviceText(volumeText(a.volume)));
    return groupkit::valueShown(ui.ButtonTV_R, ui.ButtonTV_W);
}
