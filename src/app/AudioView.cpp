#include "app/AudioView.h"

#include "app/EditBar.h"
#include "app/WindowDefinition.h"
#include "params/Audio.h"
#include "params/AudioGroup.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"
#include "params/NumberText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

using namespace params;

using groupkit::deviceText;
using groupkit::fromDeviceText;

CAudioView::CAudioView(IGroupWindow& window, CAudioGroup& group) : QObject(&group), m_form(window) {
    setObjectName(QStringLiteral("CAudioView"));
    auto& ui = window.controls();
    connect(ui.ButtonLsVol_R, &QAbstractButton::clicked, &group, [&group] { group.audioRead(); });
    connect(ui.ButtonLsVol_W, &QAbstractButton::clicked, &group, [&group] { group.audioWrite(); });
    connect(ui.ButtonGroupRing_R, &QAbstractButton::clicked, &group, [&group] { group.ringRead(); });
    connect(ui.ButtonGroupRing_W, &QAbstractButton::clicked, &group, [&group] { group.ringWrite(); });
    connectAudioRules();

    // The ring rules: the user's choice of a ring type (not an index set by
    // code) and every change of the group-ring box enable the ring buttons.
    connect(ui.ComboBoxRingType, &QComboBox::activated, this, [this] { enableRingButtons(); });
    connect(ui.CheckBoxGroupRing, &QAbstractButton::toggled, this, [this] { enableRingButtons(); });

    // What the window offers: the level while its edit is enabled (the unit's
    // answer, the view setup and a test may change that), the ring types the
    // list holds (the full view's setup fills it).
    group.setOffer({.levelOffered =
                        [this] {
                            const QLineEdit* level = m_form.controls().EditNiveau;
                            return level->isEnabledTo(level->parentWidget());
                        },
                    .ringTypeCount = [this] { return m_form.controls().ComboBoxRingType->count(); }});

    // The level's controls follow the unit's answer.
    connect(&group, &CAudioGroup::levelSettingRead, this, [this](bool present) {
        auto& ui = m_form.controls();
        for (QWidget* w : {static_cast<QWidget*>(ui.EditNiveau), static_cast<QWidget*>(ui.ScrollBarNiveau),
                           static_cast<QWidget*>(ui.LabelNiveau), static_cast<QWidget*>(ui.LabelNiveauMin),
                           static_cast<QWidget*>(ui.LabelNiveauMax)})
            w->setEnabled(present);
    });
    // The ring group is usable for a unit that has ring settings; a refusal
    // leaves the list as it is.
    connect(&group, &CAudioGroup::ringSettingsRead, this, [this](bool present) {
        auto& ui = m_form.controls();
        QWidget* const ringControls[] = {ui.GroupBoxRing, ui.LabelGroupRing, ui.CheckBoxGroupRing, ui.LabelRingType,
                                         ui.ButtonGroupRing_R};
        for (QWidget* w : ringControls)
            w->setEnabled(present);
        m_form.markWrite(ui.ButtonGroupRing_W, present);
        if (present)
            ui.ComboBoxRingType->setEnabled(true);
    });
}

// ------------------------------------------------------------------ change rules

void CAudioView::connectAudioRules() {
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

void CAudioView::enableAudioButtons() {
    m_form.controls().ButtonLsVol_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonLsVol_W, true);
}

void CAudioView::enableRingButtons() {
    m_form.controls().ButtonGroupRing_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonGroupRing_W, true);
}
