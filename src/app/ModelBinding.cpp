#include "app/ModelBinding.h"

#include "app/WindowDefinition.h"
#include "model/UnitModel.h"
#include "app/GroupWindow.h"
#include "app/OptionsView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <utility>

using config::elementTable;
using config::LoadAction;
using config::ValueForm;

namespace {
const std::size_t kOptionsRow = *model::rowOf("optionsBronda");
} // namespace

CModelBinding::CModelBinding(IGroupWindow& window, model::CUnitModel& model)
    : QObject(&window.windowWidget()), window_(window), model_(model) {
    setObjectName(QStringLiteral("CModelBinding"));
    const auto& table = elementTable();
    QWidget& w = window.windowWidget();
    for (std::size_t i = 0; i < table.size(); ++i) {
        lumo_[i] = w.findChild<QWidget*>(QLatin1String(table[i].lumoControl));
        full_[i] = w.findChild<QWidget*>(QLatin1String(table[i].fullControl));
        if (!lumo_[i] || !full_[i])
            std::fprintf(stderr, "model binding: no control for element %s\n", table[i].element);
    }
    // The model follows every change of a control of either view; a change
    // counts when its control belongs to the view shown.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i == kOptionsRow)
            continue; // the option boxes hold the word, not its edit
        for (QWidget* c : {lumo_[i], full_[i]}) {
            auto follow = [this, i, c] {
                syncView();
                if (control(i) == c)
                    takeFromView(i);
            };
            if (auto* e = qobject_cast<QLineEdit*>(c))
                connect(e, &QLineEdit::textChanged, this, follow);
            else if (auto* b = qobject_cast<QComboBox*>(c))
                connect(b, &QComboBox::currentIndexChanged, this, follow);
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                connect(b, &QAbstractButton::toggled, this, follow);
        }
    }
    for (QAbstractButton* box : COptionsView::optionBoxes(window))
        connect(box, &QAbstractButton::toggled, this, [this] { takeOptionsFromView(); });
    // The view follows the values the model takes.
    connect(&model_, &model::CUnitModel::valueChanged, this,
            [this](int row) { modelChanged(static_cast<std::size_t>(row)); });
    syncedLumo_ = !window.isLumoView();
    syncView();
}

QWidget* CModelBinding::control(std::size_t row) const {
    return window_.isLumoView() ? lumo_[row] : full_[row];
}

std::string CModelBinding::valueOf(std::size_t row) const {
    QWidget* w = control(row);
    switch (elementTable()[row].form) {
    case ValueForm::Text:
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text().toLocal8Bit().toStdString();
        break;
    case ValueForm::Flag:
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return config::flagText(b->isChecked());
        break;
    case ValueForm::Index:
        if (auto* c = qobject_cast<QComboBox*>(w))
            return std::to_string(c->currentIndex());
        break;
    }
    return {};
}

// Sets a control as a user's change does: its rule runs only when the value
// changes. A radio button that becomes checked unchecks the others of its
// group; one that becomes unchecked leaves them alone. The combo box gets
// its index without its rule; an index outside the list selects nothing.
void CModelBinding::setValue(std::size_t row, const std::string& value) {
    QWidget* w = control(row);
    switch (elementTable()[row].form) {
    case ValueForm::Text:
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            const QString text = QString::fromLocal8Bit(value.data(), static_cast<qsizetype>(value.size()));
            if (e->text() != text)
                e->setText(text);
        }
        break;
    case ValueForm::Flag:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const bool on = config::flagValue(value);
            if (b->isChecked() == on)
                break;
            if (!on && b->autoExclusive()) {
                b->setAutoExclusive(false);
                b->setChecked(false);
                b->setAutoExclusive(true);
            } else {
                b->setChecked(on);
            }
        }
        break;
    case ValueForm::Index:
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const int i = config::indexValue(value);
            const int shown = i >= 0 && i < c->count() ? i : -1;
            if (c->currentIndex() != shown)
                c->setCurrentIndex(shown);
        }
        break;
    }
}

// ------------------------------------------------------------------ view to model

void CModelBinding::takeFromView(std::size_t row) {
    if (row == kOptionsRow) {
        takeOptionsFromView();
        return;
    }
    model_.show(row, model::fromDocumentText(row, valueOf(row)));
}

void CModelBinding::takeOptionsFromView() {
    // The word the boxes show needs no showing.
    const bool showing = std::exchange(showingOptions_, true);
    model_.show(kOptionsRow, COptionsView::optionsWordTextOfWindow(window_).toLocal8Bit().toStdString());
    showingOptions_ = showing;
}

// The controls of a row differ between the views for some rows: after a
// change of view the model takes every value the new view shows.
void CModelBinding::syncView() {
    if (window_.isLumoView() != syncedLumo_)
        takeViewIntoModel();
}

void CModelBinding::takeViewIntoModel() {
    syncedLumo_ = window_.isLumoView();
    for (std::size_t row = 0; row < config::kElementCount; ++row)
        takeFromView(row);
}

// ------------------------------------------------------------------ model to view

void CModelBinding::modelChanged(std::size_t row) {
    if (held_)
        return;
    if (row == kOptionsRow) {
        // The options word is shown by its boxes, each set in turn so that
        // their interlocks run; then the model takes the word they show. The
        // boxes' own changes on the way do not start this again.
        if (showingOptions_)
            return;
        showingOptions_ = true;
        COptionsView::showBoxes(window_, params::boxesFromOptionsWord(model_.optionsWord()));
        showingOptions_ = false;
        takeOptionsFromView();
        return;
    }
    if (control(row) != nullptr)
        setValue(row, model_.text(row));
}

void CModelBinding::showModel(bool withOptionsWord) {
    const bool lumo = window_.isLumoView();
    const auto& table = elementTable();
    for (const config::LoadStep& step : config::loadSteps()) {
        // A rule of a group must not end the showing half way.
        try {
            if (step.action == LoadAction::ApplyOptionsWord) {
                // Without an options word the boxes keep what they show: an
                // empty word would uncheck every option.
                if (withOptionsWord)
                    COptionsView::applyOptionsWordText(window_, window_.controls().EditOptionsBronda->text());
                continue;
            }
            if (step.row < 0)
                continue;
            const auto row = static_cast<std::size_t>(step.row);
            if (!table[row].writtenIn(lumo))
                continue;
            if (row == kOptionsRow) {
                if (withOptionsWord)
                    window_.controls().EditOptionsBronda->setText(QString::fromStdString(model_.text(row)));
                continue;
            }
            setValue(row, model_.text(row));
        } catch (...) {
        }
    }
}

void CModelBinding::showOptionsWord() {
    window_.controls().EditOptionsBronda->setText(QString::fromStdString(model_.text(kOptionsRow)));
}

void CModelBinding::keepLoadMarks(const std::vector<std::string>& marks) {
    const bool lumo = window_.isLumoView();
    for (const auto& e : elementTable()) {
        const char* name = e.writeButton(lumo);
        if (name != nullptr && std::find(marks.begin(), marks.end(), name) != marks.end())
            model_.setMarked(name, true);
    }
}
