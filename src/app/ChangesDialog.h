#pragma once
// The question write-all asks before it sends anything: every value that
// will change on the unit, with the value read from it and the value to be
// written. The window holds the question as a replaceable function object
// (TFormMain::askChanges); by default it is the modal dialog below.

#include "config/WriteChanges.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTableWidget;
class TFormMain;

// The modal dialog: a table of the changes, the box, Write and Cancel.
TChangesAnswer runChangesDialog(TFormMain& form, const TChangesQuestion& question);

// One row of a changes table: a field, its group and two values of it, the
// one before and the one after (nothing: not known).
struct TChangesRow {
    QString field;
    QString group;
    std::optional<QString> before;
    std::optional<QString> after;
};

// Gives table the look of the changes table (the unit history shows its
// comparisons in it too) and fills it: the columns of headers (field, group,
// the value before, the value after in bold; a table of three columns shows
// only the value before), a value not known as `unknown` in grey italics, the
// columns as wide as their contents.
void fillChangesTable(QTableWidget& table, const QStringList& headers, const QList<TChangesRow>& rows,
                      const QString& unknown);
