#include "app/DtmfView.h"

#include "app/EditBar.h"
#include "app/WindowDefinition.h"
#include "params/Dtmf.h"
#include "params/DtmfGroup.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"
#include "params/NumberText.h"

#include <QLineEdit>
#include <QScrollBar>

using namespace params;

CDtmfView::CDtmfView(IGroupWindow& window, CDtmfGroup& group) : QObject(&group), m_form(window) {
    setObjectName(QStringLiteral("CDtmfView"));
    auto& ui = window.controls();
    connect(ui.ButtonTV_R, &QAbstractButton::clicked, &group, [&group] { group.read(); });
    connect(ui.ButtonTV_W, &QAbstractButton::clicked, &group, [&group] { group.write(); });
    connect(&group, &CDtmfGroup::protocolActiveRead, this, [this] {
        m_form.controls().ComboBoxFeaturePack->setEnabled(false);
        m_form.controls().EditFeaturePack->setEnabled(false);
    });

    // The protocol switch: the parameters can be changed only while it is on.
    connect(ui.CheckBoxTVProtokoll, &QAbstractButton::toggled, this, [this](bool checked) {
        enableButtons();
        m_form.controls().GroupBoxTV->setEnabled(checked);
    });

    // The edits follow their bars; the model's values shown in the edits move
    // the bars (with the clamps of each value).
    struct Pair {
        QLineEdit* edit;
        QScrollBar* bar;
        groupkit::ValueRange range;
        int (*position)(const std::string&);
    };
    const Pair pairs[] = {
        {ui.EditTV_BS_Anzahl, ui.ScrollBarTV_BS_Anzahl, {kBaseStationsMin, kBaseStationsMax}, baseStationsPosition},
        {ui.EditTV_BS_Laenge, ui.ScrollBarTV_BS_Laenge, {kParkLengthMin, kParkLengthMax}, parkLengthPosition},
        {ui.EditTV_DTMF_On, ui.ScrollBarTV_DTMF_On, {kTimingMinMs, kTimingMaxMs}, timingPosition},
        {ui.EditTV_DTMF_Off, ui.ScrollBarTV_DTMF_Off, {kTimingMinMs, kTimingMaxMs}, timingPosition},
        {ui.EditTV_DTMF_Vol, ui.ScrollBarTV_DTMF_Vol, {kDtmfVolumeMin, kDtmfVolumeMax}, volumePosition},
    };
    for (const Pair& p : pairs) {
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

void CDtmfView::enableButtons() {
    m_form.controls().ButtonTV_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonTV_W, true);
}
