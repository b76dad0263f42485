// What the configuration-file commands and the automatic backups need of the
// window: the unit context (model, texts, status, debug log), the binding of
// the view to the model, where a file is saved or opened, the package's tab,
// and the recorded note of a failed save. The window implements it; src/config
// names no widget.
#pragma once

#include "params/UnitContext.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The window's binding of its controls to the unit model, as the file
// commands use it.
class IModelView {
public:
    virtual ~IModelView() = default;
    // The model's values into the view, in the loading order, each control set
    // the way a technician's change does; the options word only when asked.
    virtual void showModel(bool withOptionsWord) = 0;
    // The groups a load marked, marked again after showModel: showing the
    // load runs the view's own rules, and one may unmark a group the load
    // changed. Only the current view's write buttons are marked.
    virtual void keepLoadMarks(const std::vector<std::string>& marks) = 0;
    // The model takes every value the view shows.
    virtual void takeViewIntoModel() = 0;
    // The options word's edit shows the word of the model, as a file has it.
    virtual void showOptionsWord() = 0;
    // ... when the view changed since the model last took it.
    virtual void syncView() = 0;
    // While held, changes of the model are not shown (a load shows them at
    // its end, in the loading order).
    virtual void hold(bool held) = 0;
};

class IConfigWindow : public virtual IUnitContext {
public:
    // The binding of the controls to the model.
    virtual IModelView& modelView() = 0;
    // The file to save to, the proposed name offered (nothing: cancelled).
    virtual std::optional<QString> askSaveFile(const QString& proposedName) = 0;
    // The configuration or template to load (nothing: cancelled).
    virtual std::optional<QString> askOpenFile() = 0;
    // The tab of the package's edition is shown (a loaded package names one).
    virtual void showPackageTab() = 0;
    // The text the status shows now.
    virtual QString statusText() const = 0;
    // The note kept in red in the status bar: the first failed save, or a
    // faulty language file (code 0: none).
    virtual int fileNoteCode() const = 0;
    virtual QString fileNoteText() const = 0;
    virtual void setFileNote(int code, const QString& text) = 0;
};
