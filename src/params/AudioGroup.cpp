#include "params/AudioGroup.h"

#include "app/WindowDefinition.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "params/Audio.h"
#include "params/GroupToolkit.h"
#include "params/GroupWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

using namespace conn;
using namespace params;

using groupkit::deviceText;
using groupkit::fromDeviceText;

CAudioGroup::CAudioGroup(IGroupWindow& window, CConnection& connection)
    : QObject(&window.windowWidget()), m_form(window), m_connection(connection) {
    setObjectName(QStringLiteral("CAudioGroup"));
    auto& ui = window.controls();
    connection.registerDecoder(FnVolumes, [this](const AnswerLine& l) { return audioAnswer(l); });
    connection.registerDecoder(FnRingType, [this](const AnswerLine& l) { return ringAnswer(l); });
    connection.registerReader(FnVolumes, [this] { audioReadClick(); });
    connection.registerReader(FnRingType, [this] { ringReadClick(); });
    connection.registerWriter(FnVolumes, "ButtonLsVol_W", "ButtonLsVol_W", [this] { audioWriteClick(); });
    connection.registerWriter(FnRingType, "ButtonGroupRing_W", "ButtonGroupRing_W",
                              [this] { ringWriteClick(); });

    connect(ui.ButtonLsVol_R, &QAbstractButton::clicked, this, [this] { audioReadClick(); });
    connect(ui.ButtonLsVol_W, &QAbstractButton::clicked, this, [this] { audioWriteClick(); });
    connect(ui.ButtonGroupRing_R, &QAbstractButton::clicked, this, [this] { ringReadClick(); });
    connect(ui.ButtonGroupRing_W, &QAbstractButton::clicked, this, [this] { ringWriteClick(); });
    connectAudioRules();

    // The ring rules: the user's choice of a ring type (not an index set by
    // code) and every change of the group-ring box enable the ring buttons.
    connect(ui.ComboBoxRingType, &QComboBox::activated, this, [this] { enableRingButtons(); });
    connect(ui.CheckBoxGroupRing, &QAbstractButton::toggled, this, [this] { enableRingButtons(); });
}

// ------------------------------------------------------------------ change rules

void CAudioGroup::connectAudioRules() {
    auto& ui = m_form.controls();
    // The one-character edits: a valid digit moves the scroll bar and turns the
    // edit white, anything else empties the edit (the bar keeps its position).
    struct DigitPair {
        QLineEdit* edit;
        QScrollBar* bar;
        groupkit::ValueRange range;
        std::optional<int> (*position)(std::string_view);
        std::string (*text)(int);
    };
    const DigitPair pairs[] = {
        {ui.EditLsVol, ui.ScrollBarLSVol, {kLsVolMin, kLsVolMax}, lsVolPosition, lsVolText},
        {ui.EditSigVol, ui.ScrollBarSigVol, {kSigVolMin, kSigVolMax}, sigVolPosition, sigVolText},
        {ui.EditBeep, ui.ScrollBarBeep, {kBeepMin, kBeepMax}, beepPosition, beepText},
        {ui.EditNiveau, ui.ScrollBarNiveau, {kLevelMin, kLevelMax}, niveauPosition, niveauText},
    };
    for (const DigitPair& p : pairs) {
        groupkit::bindEditBar(this, p.edit, p.bar,
                              {.range = p.range,
                               .text = [p](int position) { return fromDeviceText(p.text(position)); },
                               .position =
                                   [this, p](const QString& text) {
                                       const std::optional<int> position = p.position(deviceText(text));
                                       if (position)
                                           m_form.setBackground(p.edit, StatusColour::White);
                                       else
                                           p.edit->clear();
                                       return position;
                                   },
                               .barMoved = [this](int) { enableAudioButtons(); },
                               .edited = [this] { enableAudioButtons(); }});
    }

    // The microphone edit counts the gain twice; whatever it holds moves the
    // bar (an empty or invalid text as 0). A text that is no number is marked
    // red on the field, and the write refuses it.
    groupkit::bindEditBar(this, ui.EditMic, ui.ScrollBarMic,
                          {.range = {kMicGainMin, kMicGainMax},
                           .text = [](int position) { return fromDeviceText(micText(position)); },
                           .position = [this](const QString& text) -> std::optional<int> {
                               const std::string t = deviceText(text);
                               m_form.setBackground(m_form.controls().EditMic,
                                                      t.empty() || isDecimalNumber(t) ? StatusColour::White
                                                                                      : StatusColour::Red);
                               return micPosition(t);
                           },
                           .barMoved = [this](int) { enableAudioButtons(); },
                           .edited = [this] { enableAudioButtons(); }});

    // Automatic gain has no button of its own: a change is written with the register.
    connect(ui.CheckBoxMic, &QAbstractButton::toggled, this, [this] { enableAudioButtons(); });
}

void CAudioGroup::enableAudioButtons() {
    m_form.controls().ButtonLsVol_R->setEnabled(true);
    m_form.controls().ButtonLsVol_W->setEnabled(true);
}

void CAudioGroup::enableRingButtons() {
    m_form.controls().ButtonGroupRing_R->setEnabled(true);
    m_form.controls().ButtonGroupRing_W->setEnabled(true);
}

// ------------------------------------------------------------------ buttons

void CAudioGroup::audioReadClick() {
    m_connection.submitCommand(cmd::VolumesRead, FnVolumes);
}

void CAudioGroup::audioWriteClick() {
    auto& ui = m_form.controls();
    const bool levelEnabled = ui.EditNiveau->isEnabledTo(ui.EditNiveau->parentWidget());

    // Each edit must show a value of its field: the scroll bars behind an
    // emptied or invalid edit hold a value the technician does not see.
    struct Check {
        QLineEdit* edit;
        bool ok;
    };
    const Check checks[] = {
        {ui.EditLsVol, lsVolPosition(deviceText(ui.EditLsVol->text())).has_value()},
        {ui.EditSigVol, sigVolPosition(deviceText(ui.EditSigVol->text())).has_value()},
        {ui.EditBeep, beepPosition(deviceText(ui.EditBeep->text())).has_value()},
        {ui.EditMic, isDecimalNumber(deviceText(ui.EditMic->text()))},
        {ui.EditNiveau, !levelEnabled || niveauPosition(deviceText(ui.EditNiveau->text())).has_value()},
    };
    for (const Check& c : checks) {
        if (!c.ok) {
            m_form.reportRefusal(
                m_form
                    .programText("txtAudioValueRefused",
                                 "%1: no valid value - the audio settings were not written")
                    .arg(m_form.fieldCaption(c.edit)));
            return;
        }
    }

    AudioRegister reg;
    reg.micAutoGain = ui.CheckBoxMic->isChecked();
    reg.micGain = ui.ScrollBarMic->value();
    reg.lsVol = ui.ScrollBarLSVol->value();
    reg.beep = ui.ScrollBarBeep->value();
    reg.level = ui.ScrollBarNiveau->value();
    reg.sigVol = ui.ScrollBarSigVol->value();
    m_connection.submitCommand(audioWriteCommand(reg, levelEnabled), FnVolumes);
}

void CAudioGroup::ringReadClick() {
    m_connection.submitCommand(cmd::RingTypeRead, FnRingType);
}

void CAudioGroup::ringWriteClick() {
    auto& ui = m_form.controls();
    const auto command = ringWriteCommand(ui.CheckBoxGroupRing->isChecked(),
                                          ui.ComboBoxRingType->currentIndex(), ui.ComboBoxRingType->count());
    if (!command) {
        m_form.reportRefusal(
            m_form
                .programText("txtRingTypeMissing",
                             "%1: no ring type selected - the ring settings were not written")
                .arg(m_form.fieldCaption(ui.ComboBoxRingType)));
        return;
    }
    m_connection.submitCommand(*command, FnRingType);
}

// ------------------------------------------------------------------ decoders

AnswerEnd CAudioGroup::audioAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    auto& ui = m_form.controls();
    const auto decoded = decodeAudio(line);
    if (!decoded)
        return AnswerEnd::Stop;
    const AudioRegister& reg = *decoded;
    const AudioTexts t = audioTexts(reg);
    // Each assignment runs the edit's change rule, which moves its scroll bar.
    ui.CheckBoxMic->setChecked(reg.micAutoGain);
    ui.EditMic->setText(fromDeviceText(t.mic));
    ui.EditLsVol->setText(fromDeviceText(t.lsVol));
    ui.EditBeep->setText(fromDeviceText(t.beep));
    const bool hasLevel = reg.level != 0;
    for (QWidget* w : {static_cast<QWidget*>(ui.EditNiveau), static_cast<QWidget*>(ui.ScrollBarNiveau),
                       static_cast<QWidget*>(ui.LabelNiveau), static_cast<QWidget*>(ui.LabelNiveauMin),
                       static_cast<QWidget*>(ui.LabelNiveauMax)})
        w->setEnabled(hasLevel);
    ui.EditNiveau->setText(fromDeviceText(t.niveau));
    ui.EditSigVol->setText(fromDeviceText(t.sigVol));
    return groupkit::valueShown(ui.ButtonLsVol_R, ui.ButtonLsVol_W);
}

AnswerEnd CAudioGroup::ringAnswer(const AnswerLine& line) {
    auto& ui = m_form.controls();
    QWidget* const ringControls[] = {ui.GroupBoxRing,  ui.LabelGroupRing,    ui.CheckBoxGroupRing,
                                     ui.LabelRingType, ui.ButtonGroupRing_R, ui.ButtonGroupRing_W};
    if (line.isSuccess()) {
        // A unit that answers has ring settings: give back what an earlier
        // unit's refusal took away.
        for (QWidget* w : ringControls)
            w->setEnabled(true);
        ui.ComboBoxRingType->setEnabled(true);
        const RingValues v = decodeRing(line, ui.ComboBoxRingType->count());
        ui.CheckBoxGroupRing->setChecked(v.groupRing);
        ui.ComboBoxRingType->setCurrentIndex(v.ringType);
        return groupkit::valueShown(ui.ButtonGroupRing_R, ui.ButtonGroupRing_W);
    }
    if (isRingRefusal(line)) {
        // The unit lacks ring settings: the group is disabled, so read-all and
        // write-all pass it by.
        for (QWidget* w : ringControls)
            w->setEnabled(false);
        return AnswerEnd::Refused;
    }
    return AnswerEnd::Stop;
}
