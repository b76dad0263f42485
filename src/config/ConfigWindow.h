// What the configuration-file commands and the automatic backups need of the
// window: everything a group needs (loading sets controls the way a user's
// change does, so the groups' rules run), plus the file dialogs and the
// recorded note of a failed save. The window implements it; src/config never
// sees the window class itself.
#pragma once

#include "params/GroupWindow.h"

class IFileDialogRunner;
class TFileDialogSpec;

class IConfigWindow : public IGroupWindow {
public:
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
