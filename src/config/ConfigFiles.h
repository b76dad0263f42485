// The configuration-file commands of the window: save the unit's values
// (menu Speichernunter, Ctrl+S), load a configuration (KonfigLaden, Ctrl+K)
// or a template (TemplateLaden, Ctrl+T).
//
// The values live in the window's unit model (model/UnitModel.h,
// IGroupWindow::unitModel), which the window's binding (IModelView) keeps
// equal to what the current view shows. A load goes into the model (its rules
// and loading order) and is then shown in the view, each control set the way
// a user's change does; a save writes the model.
#pragma once

#include "config/ConfigDocument.h"

#include <QObject>
#include <QString>

#include <array>
#include <string>

class IConfigWindow;
namespace model {
class CUnitModel;
}

class CConfigFiles : public QObject {
    Q_OBJECT
public:
    CConfigFiles(IConfigWindow& form, QObject* parent);

    // Menu commands: the dialog, then the command.
    void saveClick();
    void loadClick(bool asTemplate);

    // The commands after the dialog. saveTo returns whether the file was written.
    bool saveTo(const QString& path);
    // True when the file was read and its values applied; false when it
    // is missing or refused (the reason is shown in red). keepWhereNoValue:
    // a value that gives the unit nothing (config::holdsNoValue) leaves the
    // field as it is, instead of selecting nothing or emptying it.
    bool loadFrom(const QString& path, bool asTemplate, bool keepWhereNoValue = false);

    // The bytes a save would write now (the options word already rendered).
    std::string documentBytes() const;
    // What a save writes: the window shows the options word in its edit,
    // then documentBytes(). The automatic backup writes the same.
    std::string bytesToSave();
    // Every row's value as a save would write it now, the options word taken
    // from the option boxes (the window is left as it is).
    std::array<std::string, config::kElementCount> currentValues() const;

    // The loaded feature package shows its tab (an action step of loading).
    void applyFeaturePackage();
    // Why a document read from path cannot be loaded, in the window's
    // language (empty when it can).
    QString loadProblemText(const config::DocumentValues& doc, const QString& path) const;

    // The document brings an options word of its own.
    static bool loadsOptionsWord(const config::DocumentValues& doc);

    // The unit's values, as the current view shows them.
    model::CUnitModel& unitModel() const;
    // The model takes every value the current view shows: after a change of
    // view, or of controls whose change signals were held back.
    void takeViewIntoModel() const;

private:
    void reportSaveFailure(int code);
    void reportSaved(const QString& path);
    // The note of a failed save that this object recorded goes (any other
    // note, a faulty language file's, stays).
    void clearRecordedSaveError();
    void reportLoadProblem(const config::DocumentValues& doc, const QString& path);
    void reportLoaded(const QString& path, bool asTemplate);

    IConfigWindow& form_;
    // The save error this object recorded in xmlErrorCode / xmlErrorText
    // (0: none), so that a successful load clears that one and no other.
    int recordedSaveError_ = 0;
    QString recordedSaveErrorText_;
    // The red status text of the last failed save (empty: none since the
    // last save or load that worked).
    QString shownSaveFailure_;
    model::CUnitModel* model_ = nullptr;
};
