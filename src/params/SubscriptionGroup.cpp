#include "params/SubscriptionGroup.h"

#include "app/WindowDefinition.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "params/GroupToolkit.h"
#include "params/GroupWindow.h"
#include "params/Subscription.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace conn;

namespace {

void paintBackground(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Text, QColor(0, 0, 0));
    w->setPalette(pal);
}

} // namespace


// ------------------------------------------------------------------ the group

CSubscriptionGroup::CSubscriptionGroup(IGroupWindow& window, CConnection& connection)
    : QObject(&window.windowWidget()), m_form(window), m_connection(connection) {
    setObjectName(QStringLiteral("CSubscriptionGroup"));
    auto& ui = window.controls();

    connection.registerDecoder(FnAc, [this](const AnswerLine& l) { return acAnswer(l); });
    connection.registerDecoder(FnPark, [this](const AnswerLine& l) { return parkAnswer(l); });
    connection.registerDecoder(FnSari, [this](const AnswerLine& l) { return sariAnswer(l); });
    connection.registerReader(FnAc, [this] { acReadClick(); });
    connection.registerReader(FnPark, [this] { parkReadClick(); });
    connection.registerReader(FnSari, [this] { sariReadClick(); });
    connection.registerWriter(FnAc, "ButtonAc_W", "ButtonAc_W", [this] { acWriteClick(); });
    connection.registerWriter(FnSari, "ButtonSari_W", "ButtonSari_W", [this] { sariWriteClick(); });

    connect(ui.ButtonAc_R, &QAbstractButton::clicked, this, [this] { acReadClick(); });
    connect(ui.ButtonAc_W, &QAbstractButton::clicked, this, [this] { acWriteClick(); });
    connect(ui.ButtonPark_R, &QAbstractButton::clicked, this, [this] { parkReadClick(); });
    // ButtonPark_W has no action: the PARK cannot be written.
    connect(ui.ButtonSari_R, &QAbstractButton::clicked, this, [this] { sariReadClick(); });
    connect(ui.ButtonSari_W, &QAbstractButton::clicked, this, [this] { sariWriteClick(); });
    connect(ui.EditAc, &QLineEdit::textChanged, this, [this] { acEditChange(); });
    connect(ui.CheckBoxACFactory, &QCheckBox::toggled, this, [this] { acFactoryClick(); });
    connect(ui.EditPark, &QLineEdit::textChanged, this, [this] { parkEditChange(); });
    connect(ui.EditSari, &QLineEdit::textChanged, this, [this] { sariEditChange(); });
    connect(ui.CheckBoxSariOff, &QCheckBox::toggled, this, [this] { sariOffClick(); });
    connect(ui.ShowSARI, &QLineEdit::textChanged, this, [this] { shownSariChange(); });
}

// ------------------------------------------------------------------ buttons

void CSubscriptionGroup::acReadClick() {
    m_connection.submitCommand(params::acReadCommand(m_form.controls().CheckBoxACFactory->isChecked()),
                               FnAc);
}

void CSubscriptionGroup::acWriteClick() {
    auto& ui = m_form.controls();
    const std::string ac = groupkit::deviceText(ui.EditAc->text());
    if (!params::acFits(ac)) {
        m_form.refuseField(ui.EditAc, ui.EditAc->text());
        return;
    }
    m_connection.submitCommand(params::acWriteCommand(ui.CheckBoxACFactory->isChecked(), ac), FnAc);
}

void CSubscriptionGroup::parkReadClick() {
    m_connection.submitCommand(cmd::ParkRead, FnPark);
}

void CSubscriptionGroup::sariReadClick() {
    m_connection.submitCommand(cmd::SariRead, FnSari);
}

void CSubscriptionGroup::sariWriteClick() {
    auto& ui = m_form.controls();
    const bool off = ui.CheckBoxSariOff->isChecked();
    const std::string shown = groupkit::deviceText(ui.ShowSARI->text());
    if (!params::sariFits(off, shown)) {
        // An empty SARI with the SARI on would be written as SARI 0; the field
        // that is refused is then the typed entry.
        QLineEdit* field = shown.empty() ? ui.EditSari : ui.ShowSARI;
        m_form.refuseField(field, field->text());
        return;
    }
    m_connection.submitCommand(params::sariWriteCommand(off, shown), FnSari);
}

// ------------------------------------------------------------------ change rules

void CSubscriptionGroup::acEditChange() {
    auto& ui = m_form.controls();
    if (ui.EditAc->text().size() <= 8)
        ui.ButtonAc_W->setEnabled(true);
    ui.ButtonAc_R->setEnabled(true);
}

void CSubscriptionGroup::acFactoryClick() {
    m_form.controls().ButtonAc_R->setEnabled(true);
    m_form.controls().ButtonAc_W->setEnabled(true);
}

void CSubscriptionGroup::parkEditChange() {
    auto& ui = m_form.controls();
    ui.ButtonPark_R->setEnabled(true);
    ui.EditParkCS->setText(
        groupkit::fromDeviceText(params::parkCheckDigit(groupkit::deviceText(ui.EditPark->text()))));
}

void CSubscriptionGroup::sariEditChange() {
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

void CSubscriptionGroup::sariOffClick() {
    auto& ui = m_form.controls();
    ui.ButtonSari_R->setEnabled(true);
    ui.ButtonSari_W->setEnabled(true);
    ui.EditSari->clear();
    ui.EditSariCS->clear();
    ui.ShowSARI->clear();
    ui.EditSariLen->clear();
    ui.EditSari->setEnabled(!ui.CheckBoxSariOff->isChecked());
}

// The SARI that the write sends is the one shown. A SARI shown by a loaded
// file is a value the group now holds, so the group can be written (alone or
// by write-all); the decoder disables the pair again after showing the unit's.
void CSubscriptionGroup::shownSariChange() {
    auto& ui = m_form.controls();
    if (ui.ShowSARI->text().isEmpty() || !ui.SpeedButtonStart->isChecked())
        return;
    ui.ButtonSari_R->setEnabled(true);
    ui.ButtonSari_W->setEnabled(true);
}

// ------------------------------------------------------------------ answers

AnswerEnd CSubscriptionGroup::acAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    auto& ui = m_form.controls();
    ui.EditAc->setText(groupkit::fromDeviceText(params::acFromAnswer(line)));
    return groupkit::valueShown(ui.ButtonAc_R, ui.ButtonAc_W);
}

AnswerEnd CSubscriptionGroup::parkAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    auto& f = m_form;
    auto& ui = f.controls();
    const bool full = ui.CheckBoxEasy->isChecked();
    const params::ParkAnswer park = params::parkFromAnswer(line);
    QWidget* page = ui.PageControlMain->currentWidget();
    if (park.hex.empty()) {
        const QString none = f.text(TextKey::labelStatus8);
        ui.EditParkHex->setText(none);
        if (!full) {
            ui.EditParkHexLumo->setText(none);
            ui.ButtonTagResLumo->setEnabled(true);
        } else {
            if (page == ui.TabSheetPC_COM || page == ui.TabSheetConfiguration_1)
                ui.PageControlMain->setCurrentWidget(ui.TabSheetSubscription);
            ui.ButtonTagRes->setEnabled(true);
        }
    } else {
        const QString hex = groupkit::fromDeviceText(park.hex);
        ui.EditParkHex->setText(hex);
        if (!full) {
            ui.EditParkHexLumo->setText(hex);
            ui.ButtonTagResLumo->setEnabled(false);
        } else {
            if (page == ui.TabSheetPC_COM || page == ui.TabSheetSubscription)
                ui.PageControlMain->setCurrentWidget(ui.TabSheetConfiguration_1);
            ui.ButtonTagRes->setEnabled(false);
        }
        ui.EditPark->setText(groupkit::fromDeviceText(park.octal));
    }
    return groupkit::valueShown(ui.ButtonPark_R, ui.ButtonPark_W);
}

AnswerEnd CSubscriptionGroup::sariAnswer(const AnswerLine& line) {
    if (!line.isSuccess())
        return AnswerEnd::Stop;
    auto& ui = m_form.controls();
    if (const auto shown = params::sariFromAnswer(line)) {
        // The unit holds a SARI, so it is not off: a box still checked from an
        // earlier read or a file would switch it off at the next write.
        if (ui.CheckBoxSariOff->isChecked())
            ui.CheckBoxSariOff->setChecked(false); // its click rule empties the fields
        ui.ShowSARI->setText(groupkit::fromDeviceText(*shown));
        ui.EditSariCS->setText(groupkit::fromDeviceText(params::sariShownCheckDigit(*shown)));
        ui.EditSariLen->setText(QStringLiteral("31"));
    } else {
        ui.CheckBoxSariOff->setChecked(true);
        ui.EditSari->setEnabled(false);
        ui.ButtonSari_W->setEnabled(false);
        ui.ShowSARI->clear();
        ui.EditSariLen->clear();
    }
    ui.EditSari->clear();
    return groupkit::valueShown(ui.ButtonSari_R, ui.ButtonSari_W);
}
