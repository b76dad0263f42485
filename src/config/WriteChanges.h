#pragma once
// The question write-all asks before it sends anything: every value that
// will change on the unit, with the value read from it and the value to be
// written, and the answer. The window answers with a dialog
// (app/ChangesDialog.h); an unattended run answers itself.

#include <QList>
#include <QString>
#include <QStringList>

// One value that will change on the unit.
struct TWriteChange {
    QString field;  // the field's caption in the window's language
    QString group;  // the name of its group
    bool read = false; // the group was read from this unit
    QString before; // the value read from the unit (when read)
    QString after;  // the value to be written
};

struct TChangesQuestion {
    QList<TWriteChange> changes; // empty: nothing will change
    QStringList groups;          // the groups that write-all will write
    // A fact the technician must see first (a configuration saved from
    // another unit); empty: none.
    QString warning;
};

struct TChangesAnswer {
    bool write = false;       // Write (true) or Cancel
    bool showNextTime = true; // the box "Show the changes before writing"
};
