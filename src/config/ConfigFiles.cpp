#include "config/ConfigFiles.h"

#include "app/DebugLog.h"
#include "app/FileDialogSpec.h"
#include "config/ConfigWindow.h"
#include "app/WindowDefinition.h"
#include "config/AtomicFile.h"
#include "model/UnitModel.h"
#include "params/OptionsGroup.h"
#include "vartype/StrToInt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdio>

using config::ConfigElement;
using config::elementTable;
using config::LoadAction;
using config::ReadStatus;
using config::ValueForm;

namespace {

std::string_view view(const QByteArray& b) {
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

} // namespace

CConfigFiles::CConfigFiles(IConfigWindow& form) : QObject(&form.windowWidget()), form_(form) {
    setObjectName(QStringLiteral("CConfigFiles"));
    const auto& table = elementTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        lumo_[i] = form.windowWidget().findChild<QWidget*>(QLatin1String(table[i].lumoControl));
        full_[i] = form.windowWidget().findChild<QWidget*>(QLatin1String(table[i].fullControl));
        if (!lumo_[i] || !full_[i])
            std::fprintf(stderr, "configuration files: no control for element %s\n", table[i].element);
    }
    // The model follows every change of a control of either view; a change
    // counts when its control belongs to the view shown.
    model_ = &form.unitModel();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::string_view(table[i].element) == "optionsBronda")
            continue; // the option boxes hold the word, not its edit
        for (QWidget* w : {lumo_[i], full_[i]}) {
            auto follow = [this, i, w] {
                syncView();
                if (control(i) == w)
                    takeFromView(i);
            };
            if (auto* e = qobject_cast<QLineEdit*>(w))
                connect(e, &QLineEdit::textChanged, this, follow);
            else if (auto* c = qobject_cast<QComboBox*>(w))
                connect(c, &QComboBox::currentIndexChanged, this, follow);
            else if (auto* b = qobject_cast<QAbstractButton*>(w))
                connect(b, &QAbstractButton::toggled, this, follow);
        }
    }
    for (QAbstractButton* box : COptionsGroup::optionBoxes(form))
        connect(box, &QAbstractButton::toggled, this, [this] { takeOptionsFromView(); });
    syncedLumo_ = !form.isLumoView();
    syncView();

    connect(form.controls().Speichernunter, &QAction::triggered, this, [this] { saveClick(); });
    connect(form.controls().KonfigLaden, &QAction::triggered, this, [this] { loadClick(false); });
    connect(form.controls().TemplateLaden, &QAction::triggered, this, [this] { loadClick(true); });
}

// ------------------------------------------------------------------ controls

QWidget* CConfigFiles::control(std::size_t row) const {
    return form_.isLumoView() ? lumo_[row] : full_[row];
}

std::string CConfigFiles::valueOf(std::size_t row) const {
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
void CConfigFiles::setValue(std::size_t row, const std::string& value) {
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
            c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
        }
        break;
    }
}

// ------------------------------------------------------------------ the model

model::CUnitModel& CConfigFiles::unitModel() const {
    syncView();
    return *model_;
}

void CConfigFiles::takeFromView(std::size_t row) const {
    if (std::string_view(elementTable()[row].element) == "optionsBronda") {
        takeOptionsFromView();
        return;
    }
    model_->show(row, model::fromDocumentText(row, valueOf(row)));
}

void CConfigFiles::takeOptionsFromView() const {
    static const std::size_t optionsRow = *model::rowOf("optionsBronda");
    model_->show(optionsRow, COptionsGroup::optionsWordTextOfWindow(form_).toLocal8Bit().toStdString());
}

// The controls of a row differ between the views for some rows: after a
// change of view the model takes every value the new view shows.
void CConfigFiles::syncView() const {
    if (form_.isLumoView() != syncedLumo_)
        takeViewIntoModel();
}

void CConfigFiles::takeViewIntoModel() const {
    syncedLumo_ = form_.isLumoView();
    for (std::size_t row = 0; row < config::kElementCount; ++row)
        takeFromView(row);
}

void CConfigFiles::showInView(bool withOptionsWord) {
    const bool lumo = form_.isLumoView();
    const auto& table = elementTable();
    for (const config::LoadStep& step : config::loadSteps()) {
        // A rule of a group must not end the showing half way.
        try {
            if (step.action == LoadAction::ApplyOptionsWord) {
                if (withOptionsWord)
                    applyOptionsWord();
                continue;
            }
            if (step.row < 0)
                continue;
            const auto row = static_cast<std::size_t>(step.row);
            if (!table[row].writtenIn(lumo))
                continue;
            if (std::string_view(table[row].element) == "optionsBronda") {
                if (withOptionsWord)
                    form_.controls().EditOptionsBronda->setText(QString::fromStdString(model_->text(row)));
                continue;
            }
            setValue(row, model_->text(row));
        } catch (...) {
        }
    }
}

void CConfigFiles::enableMarkedButtons() {
    const bool lumo = form_.isLumoView();
    for (const auto& e : elementTable()) {
        const char* name = e.writeButton(lumo);
        if (name == nullptr || !model_->marked(name))
            continue;
        if (auto* button = form_.windowWidget().findChild<QAbstractButton*>(QLatin1String(name)))
            button->setEnabled(true);
    }
}

// ------------------------------------------------------------------ action steps

void CConfigFiles::applyFeaturePackage() {
    const QByteArray text = form_.controls().EditFeaturePack->text().toLocal8Bit();
    const std::int32_t package = vartype::StrToInt32(view(text), 16);
    // The loaded package is shown (tab), not taken as the unit's own:
    // featurePackage stays what the connected unit reported, so the
    // package's write button still writes a loaded package that differs.
    if ((package & 1) != 0)
        form_.setTabShown(form_.controls().TabSheetTrivane, true);
}

bool CConfigFiles::loadsOptionsWord(const config::DocumentValues& doc) {
    const auto& table = elementTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::string_view(table[i].element) == "optionsBronda")
            return doc.values[i].has_value();
    }
    return false;
}

void CConfigFiles::applyOptionsWord() {
    // Without an options word the boxes keep what they show: an empty word
    // would uncheck every option.
    COptionsGroup::applyOptionsWordText(form_, form_.controls().EditOptionsBronda->text());
}

// ------------------------------------------------------------------ saving

void CConfigFiles::saveClick() {
    TFileDialogSpec& dialog = form_.saveDialog();
    dialog.setFileName(QString::fromStdString(config::proposedFileName(form_.unitSerialNumber())));
    if (!form_.fileDialogRunner() || !form_.fileDialogRunner()->execute(dialog, true, &form_.windowWidget()))
        return;
    saveTo(dialog.fileName());
}

std::string CConfigFiles::documentBytes() const {
    return unitModel().document(form_.isLumoView());
}

std::array<std::string, config::kElementCount> CConfigFiles::currentValues() const {
    return unitModel().documentValues();
}

std::string CConfigFiles::bytesToSave() {
    // The edit shows the word of the boxes, as the file has it.
    form_.controls().EditOptionsBronda->setText(COptionsGroup::optionsWordTextOfWindow(form_));
    return documentBytes();
}

bool CConfigFiles::saveTo(const QString& path) {
    const int code = config::writeFileAtomically(path.toLocal8Bit().toStdString(), bytesToSave());
    if (code != config::SaveOk) {
        reportSaveFailure(code);
        return false;
    }
    reportSaved(path);
    return true;
}

// The first error stays recorded (it keeps the red note); every failure is
// shown and logged, also when an earlier one is recorded.
void CConfigFiles::reportSaveFailure(int code) {
    const QString text = QString::fromLatin1(config::saveResultText(code));
    if (form_.fileNoteCode() == 0) {
        form_.setFileNote(code, text);
        recordedSaveError_ = code;
        recordedSaveErrorText_ = text;
    }
    const QString shown = code == config::SaveCannotWrite
                              ? form_.programText("txtSaveCannotWrite", config::saveResultText(code))
                              : form_.programText("txtSaveCannotOpen", config::saveResultText(code));
    shownSaveFailure_ =
        QLatin1Char(' ') + form_.programText("txtConfigNote", "NOTE: config file: %1").arg(shown);
    form_.setStatus(shownSaveFailure_, StatusColour::Red);
    form_.debugLog(LogLine::configNote(text.toLocal8Bit().toStdString()));
}

// A save that worked ends the error of an earlier one: the note it recorded
// goes, and the status bar, when it still shows that failure in red, says
// that the file was saved (or shows the note of a faulty language file,
// which stays). A save without an earlier failure shows nothing.
void CConfigFiles::reportSaved(const QString& path) {
    const bool failureShown =
        !shownSaveFailure_.isEmpty() && form_.controls().EditStatusBar->text() == shownSaveFailure_;
    shownSaveFailure_.clear();
    clearRecordedSaveError();
    if (!failureShown)
        return;
    if (form_.fileNoteCode() != 0) {
        form_.setStatus(QStringLiteral(" NOTE: languages.xml: ") + form_.fileNoteText(), StatusColour::Red);
        return;
    }
    form_.setStatus(QLatin1Char(' ') +
                        form_.programText("txtConfigSaved", "Saved: %1").arg(QFileInfo(path).fileName()),
                    StatusColour::Lime);
}

void CConfigFiles::clearRecordedSaveError() {
    if (form_.fileNoteCode() != 0 && form_.fileNoteCode() == recordedSaveError_ &&
        form_.fileNoteText() == recordedSaveErrorText_) {
        form_.setFileNote(0, QString());
    }
    recordedSaveError_ = 0;
    recordedSaveErrorText_.clear();
}

// ------------------------------------------------------------------ loading

void CConfigFiles::loadClick(bool asTemplate) {
    TFileDialogSpec& dialog = form_.openDialog();
    if (!form_.fileDialogRunner() || !form_.fileDialogRunner()->execute(dialog, false, &form_.windowWidget()))
        return;
    loadFrom(dialog.fileName(), asTemplate);
}

bool CConfigFiles::loadFrom(const QString& path, bool asTemplate, bool keepWhereNoValue) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const config::DocumentValues doc = config::readDocumentFile(path.toLocal8Bit().toStdString());
    // A file that loads nothing changes nothing: no control, no action
    // step, no write button.
    if (doc.status != ReadStatus::Ok) {
        reportLoadProblem(doc, path);
        return false;
    }
    // The file goes into the model (its loading order and rules), then the
    // view shows the model; the groups whose values the load changed are
    // ready to be written, also where the changed control has no rule that
    // says so (ShowSARI, CheckBoxMic, the ring type's index, ...).
    syncView();
    model_->clearMarks();
    const int taken = model_->load(doc, asTemplate ? model::LoadKind::Template : model::LoadKind::Configuration,
                                   form_.isLumoView(), keepWhereNoValue);
    if (taken > 0) {
        showInView(loadsOptionsWord(doc));
        if (!asTemplate)
            applyFeaturePackage();
        enableMarkedButtons();
    }
    reportLoaded(path, asTemplate);
    return true;
}

// The load's confirmation replaces an earlier file error: the note of a
// failed save (recorded by this object) or of a failed load. The note of a
// faulty language file stays, as it stays for the port messages.
void CConfigFiles::reportLoaded(const QString& path, bool asTemplate) {
    clearRecordedSaveError();
    shownSaveFailure_.clear();
    if (form_.fileNoteCode() != 0) {
        form_.setStatus(QStringLiteral(" NOTE: languages.xml: ") + form_.fileNoteText(), StatusColour::Red);
        return;
    }
    const QString text = asTemplate ? form_.programText("txtTemplateLoaded", "Template loaded: %1")
                                    : form_.programText("txtConfigLoaded", "Loaded: %1");
    form_.setStatus(QLatin1Char(' ') + text.arg(QFileInfo(path).fileName()), StatusColour::Lime);
}

void CConfigFiles::reportLoadProblem(const config::DocumentValues& doc, const QString& path) {
    const QString text = loadProblemText(doc, path);
    if (!text.isEmpty())
        form_.setStatus(QLatin1Char(' ') + text, StatusColour::Red);
}

QString CConfigFiles::loadProblemText(const config::DocumentValues& doc, const QString& path) const {
    QString text;
    switch (doc.status) {
    case ReadStatus::CannotRead:
        text = form_.programText("txtConfigCannotRead", "Configuration file cannot be read: %1");
        break;
    case ReadStatus::NotRegularFile:
        text = form_.programText("txtConfigNotRegular", "Not a regular file, nothing loaded: %1");
        break;
    case ReadStatus::TooLarge:
        text = form_.programText("txtConfigTooLarge", "File larger than 1 MiB, nothing loaded: %1");
        break;
    case ReadStatus::BadEncoding:
        text = form_.programText("txtConfigBadEncoding",
                                 "Invalid UTF-8 or UTF-16 text at byte %2, nothing loaded: %1");
        break;
    case ReadStatus::ForbiddenCharacter:
        text = form_.programText("txtConfigBadCharacter",
                                 "Character %2 is not allowed in XML, nothing loaded: %1");
        break;
    case ReadStatus::NotXml:
        text = form_.programText("txtConfigNotXml", "Not an XML file, nothing loaded: %1");
        break;
    case ReadStatus::OutsideRoot:
        text = form_.programText("txtConfigOutsideRoot",
                                 "Second root element or text outside the root, nothing loaded: %1");
        break;
    case ReadStatus::WrongRoot:
        text = form_.programText("txtConfigWrongRoot", "Not a configuration file, nothing loaded: %1");
        break;
    case ReadStatus::Ok:
        return QString();
    }
    const QString name = QFileInfo(path).fileName();
    return text.contains(QLatin1String("%2")) ? text.arg(name, QString::fromStdString(doc.detail))
                                              : text.arg(name);
}
