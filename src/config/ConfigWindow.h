// What the configuration-file commands and the automatic backups need of the
// window: everything a group needs (loading sets controls the way a user's
// change does, so the groups' rules run), plus the file dialogs and the
// recorded note of a failed save. The window implements it; src/config never
// sees the window class itself.
#pragma once

#include "params/GroupWindow.h"

class IFileDialogRunner;
class TFileDialogSpec;

// The window's binding of its controls to the unit model, as the file
// commands use it.
class IModelView {
public:
    virtual ~IModelView() = default;
    // The model's values into the view, in the loading order, each control set
    // the way a technician's change does; the options word only when asked.
    virtual void showModel(bool withOptionsWord) = 0;
    // The write buttons of the view for the groups the model marked.
    virtual void enableMarkedButtons() = 0;
    // The model takes every value the view shows.
    virtual void takeViewIntoModel() = 0;
    // ... when the view changed since the model last took it.
    virtual void syncView() = 0;
    // While held, changes of the model are not shown (a load shows them at
    // its end, in the loading order).
    virtual void hold(bool held) = 0;
};

class IConfigWindow : public IGroupWindow {
public:
    // The binding of the controls to the model.
    virtual IModelView& modelView() = 0;
    // The dialogs of Save as and of Load configuration / Load template, and
    // the runner that shows them (tests replace it; may be null).
    virtual TFileDialogSpec& saveDialog() = 0;
    virtual TFileDialogSpec& openDialog() = 0;
    virtual IFileDialogRunner* fileDialogRunner() = 0;
    // Shows or hides a tab of the window (its page and controls are kept).
    virtual void setTabShown(QWidget* page, bool shown) = 0;
    // The note kept in red in the status bar: the first failed save, or a
    // faulty language file (code 0: none).
    virtual int fileNoteCode() const = 0;
    virtual QString fileNoteText() const = 0;
    virtual void setFileNote(int code, const QString& text) = 0;
};
