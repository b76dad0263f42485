#include "app/SubscriptionView.h"

#include "app/WindowDefinition.h"
#include "params/GroupToolkit.h"
#include "app/GroupWindow.h"
#include "params/Subscription.h"
#include "params/SubscriptionGroup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

void paintBackground(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Text, QColor(0, 0, 0));
    w->setPalette(pal);
}

} // namespace

CSubscriptionView::CSubscriptionView(IGroupWindow& window, CSubscriptionGroup& group)
    : QObject(&group), m_form(window) {
    setObjectName(QStringLiteral("CSubscriptionView"));
    auto& ui = window.controls();

    connect(ui.ButtonAc_R, &QAbstractButton::clicked, &group, [&group] { group.acRead(); });
    connect(ui.ButtonAc_W, &QAbstractButton::clicked, &group, [&group] { group.acWrite(); });
    connect(ui.ButtonPark_R, &QAbstractButton::clicked, &group, [&group] { group.parkRead(); });
    // ButtonPark_W has no action: the PARK cannot be written.
    connect(ui.ButtonSari_R, &QAbstractButton::clicked, &group, [&group] { group.sariRead(); });
    connect(ui.ButtonSari_W, &QAbstractButton::clicked, &group, [&group] { group.sariWrite(); });
    connect(ui.EditAc, &QLineEdit::textChanged, this, [this] { acEditChange(); });
    connect(ui.CheckBoxACFactory, &QCheckBox::toggled, this, [this] { acFactoryClick(); });
    connect(ui.EditPark, &QLineEdit::textChanged, this, [this] { parkEditChange(); });
    connect(ui.EditSari, &QLineEdit::textChanged, this, [this] { sariEditChange(); });
    connect(ui.CheckBoxSariOff, &QCheckBox::toggled, this, [this] { sariOffClick(); });
    connect(ui.ShowSARI, &QLineEdit::textChanged, this, [this] { shownSariChange(); });

    connect(&group, &CSubscriptionGroup::parkAnswered, this, &CSubscriptionView::showPark);
    connect(&group, &CSubscriptionGroup::sariAnswered, this, &CSubscriptionView::showSariParts);
    connect(&group, &CSubscriptionGroup::typedSariRefused, this, [this] {
        QLineEdit* typed = m_form.controls().EditSari;
        m_form.refuseField(typed, typed->text());
    });
}

// ------------------------------------------------------------------ change rules

void CSubscriptionView::acEditChange() {
    auto& ui = m_form.controls();
    if (ui.EditAc->text().size() <= 8)
        m_form.markWrite(ui.ButtonAc_W, true);
    ui.ButtonAc_R->setEnabled(true);
}

void CSubscriptionView::acFactoryClick() {
    m_form.controls().ButtonAc_R->setEnabled(true);
    m_form.markWrite(m_form.controls().ButtonAc_W, true);
}

void CSubscriptionView::parkEditChange() {
    auto& ui = m_form.controls();
    ui.ButtonPark_R->setEnabled(true);
    ui.EditParkCS->setText(
        groupkit::fromDeviceText(params::parkCheckDigit(groupkit::deviceText(ui.EditPark->text()))));
}

void CSubscriptionView::sariEditChange() {
    auto& f = m_form;
    auto& ui = f.controls();
    const QString text = ui.EditSari->text();
    const qsizetype n = text.size();
    if (n == 0) {
        f.setBackground(ui.EditSari, StatusColour::White);
        f.setBackground(ui.EditSariCS, StatusColour::White);
        return;
    }
    f.updateWriteButton(ui.EditSari, 14, ui.ButtonSari_W);
    ui.ButtonSari_R->setEnabled(true);
    if (n <= 13) {
        ui.EditSariLen->clear();
        ui.ShowSARI->clear();
        ui.EditSariCS->clear();
        f.setBackground(ui.EditSariCS, StatusColour::White);
        f.setBackground(ui.EditSari, StatusColour::White);
        return;
    }
    // One typed character is one position of the entry.
    const auto entry = params::sariEntry(groupkit::onePerCharacter(text));
    ui.EditSariLen->setText(groupkit::fromOnePerCharacter(entry->length));
    ui.ShowSARI->setText(groupkit::fromOnePerCharacter(entry->digits));
    if (!entry->checkComputed) {
        ui.EditSariCS->clear();
        return;
    }
    ui.EditSariCS->setText(groupkit::fromOnePerCharacter(entry->check));
    if (entry->mismatch) {
        f.setBackground(ui.EditSari, StatusColour::Red);
        paintBackground(ui.EditSariCS, QColor(0, 128, 0));
    }
}

void CSubscriptionView::sariOffClick() {
    auto& ui = m_form.controls();
    ui.ButtonSari_R->setEnabled(true);
    m_form.markWrite(ui.ButtonSari_W, true);
    ui.EditSari->clear();
    ui.EditSariCS->clear();
    ui.ShowSARI->clear();
    ui.EditSariLen->clear();
    ui.EditSari->setEnabled(!ui.CheckBoxSariOff->isChecked());
}

// The SARI that the write sends is the one shown. A SARI shown by a loaded
// file is a value the group now holds, so the group can be written (alone or
// by write-all); the decoder disables the pair again after showing the unit's.
void CSubscriptionView::shownSariChange() {
    auto& ui = m_form.controls();
    if (ui.ShowSARI->text().isEmpty() || !ui.SpeedButtonStart->isChecked())
        return;
    ui.ButtonSari_R->setEnabled(true);
    m_form.markWrite(ui.ButtonSari_W, true);
}

// ------------------------------------------------------------------ answers

// The PARK word beside the PARK, in the view shown; the base-station restart
// is offered while the unit is not subscribed, and the full view moves on to
// the page that matters next.
void CSubscriptionView::showPark(const QString& hexText, bool subscribed) {
    auto& ui = m_form.controls();
    const bool full = ui.CheckBoxEasy->isChecked();
    QWidget* page = ui.PageControlMain->currentWidget();
    ui.EditParkHex->setText(hexText);
    if (!full) {
        ui.EditParkHexLumo->setText(hexText);
        ui.ButtonTagResLumo->setEnabled(!subscribed);
        return;
    }
    if (!subscribed) {
        if (page == ui.TabSheetPC_COM || page == ui.TabSheetConfiguration_1)
            ui.PageControlMain->setCurrentWidget(ui.TabSheetSubscription);
    } else {
        if (page == ui.TabSheetPC_COM || page == ui.TabSheetSubscription)
            ui.PageControlMain->setCurrentWidget(ui.TabSheetConfiguration_1);
    }
    ui.ButtonTagRes->setEnabled(!subscribed);
}

// The parts of the unit's SARI beside it (the switch and the shown SARI are
// values of the model, set already); the typed entry is emptied.
void CSubscriptionView::showSariParts(bool off, const QString& checkDigit) {
    auto& ui = m_form.controls();
    if (!off) {
        ui.EditSariCS->setText(checkDigit);
        ui.EditSariLen->setText(QStringLiteral("31"));
    } else {
        ui.EditSari->setEnabled(false);
        m_form.markWrite(ui.ButtonSari_W, false);
        ui.EditSariLen->clear();
    }
    ui.EditSari->clear();
}
