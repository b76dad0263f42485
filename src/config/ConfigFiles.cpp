#include "config/ConfigFiles.h"

#include "app/DebugLog.h"
#include "config/AtomicFile.h"
#include "config/ConfigWindow.h"
#include "model/UnitModel.h"
#include "vartype/StrToInt.h"

#include <QFileInfo>

using config::elementTable;
using config::ReadStatus;

CConfigFiles::CConfigFiles(IConfigWindow& form, QObject* parent) : QObject(parent), form_(form) {
    setObjectName(QStringLiteral("CConfigFiles"));
    model_ = &form.unitModel();
}

// ------------------------------------------------------------------ the model

model::CUnitModel& CConfigFiles::unitModel() const {
    form_.modelView().syncView();
    return *model_;
}

void CConfigFiles::takeViewIntoModel() const {
    form_.modelView().takeViewIntoModel();
}

// ------------------------------------------------------------------ action steps

void CConfigFiles::applyFeaturePackage() {
    const std::string text = model_->text(*model::rowOf("feature_package"));
    const std::int32_t package = vartype::StrToInt32(text, 16);
    // The loaded package is shown (tab), not taken as the unit's own:
    // featurePackage stays what the connected unit reported, so the
    // package's write button still writes a loaded package that differs.
    if ((package & 1) != 0)
        form_.showPackageTab();
}

bool CConfigFiles::loadsOptionsWord(const config::DocumentValues& doc) {
    const auto& table = elementTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::string_view(table[i].element) == "optionsBronda")
            return doc.values[i].has_value();
    }
    return false;
}

// ------------------------------------------------------------------ saving

void CConfigFiles::saveClick() {
    const std::optional<QString> path =
        form_.askSaveFile(QString::fromStdString(config::proposedFileName(form_.unitSerialNumber())));
    if (path)
        saveTo(*path);
}

std::string CConfigFiles::documentBytes() const {
    return unitModel().document(form_.isLumoView());
}

std::array<std::string, config::kElementCount> CConfigFiles::currentValues() const {
    return unitModel().documentValues();
}

std::string CConfigFiles::bytesToSave() {
    // The edit shows the word of the boxes, as the file has it.
    form_.modelView().showOptionsWord();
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
        !shownSaveFailure_.isEmpty() && form_.statusText() == shownSaveFailure_;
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
    if (const std::optional<QString> path = form_.askOpenFile())
        loadFrom(*path, asTemplate);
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
    IModelView& view = form_.modelView();
    view.syncView();
    view.hold(true);
    const int taken = model_->load(doc, asTemplate ? model::LoadKind::Template : model::LoadKind::Configuration,
                                   form_.isLumoView(), keepWhereNoValue);
    view.hold(false);
    if (taken > 0) {
        view.showModel(loadsOptionsWord(doc));
        if (!asTemplate)
            applyFeaturePackage();
        view.keepLoadMarks(model_->loadMarks());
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
