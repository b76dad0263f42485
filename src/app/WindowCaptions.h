#pragma once
// The captions the window shows for its fields, found without the window:
// from the window definition (UnitMain.ui, compiled in) and the language
// block, by the rules the window itself follows. A session without a window
// names fields in its messages exactly as the window would.
//
// A field's caption: a button's own text (check box, radio button); else the
// text of the first label that is the field's buddy, without "&" and a
// trailing colon; else the title of the nearest group box around it; else
// the field's object name. A text of the language block replaces the
// definition's text of its component (labels: all pieces joined with line
// feeds; buttons and group boxes: the first piece).

#include "app/LanguageFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CWindowCaptions {
public:
    // Reads the window definition; captions() then knows every field of it.
    CWindowCaptions();
    ~CWindowCaptions();

    // The language block whose texts replace the definition's.
    void setLanguage(const LanguageBlock& block) { block_ = block; }
    // The caption of the field (object name); the name when nothing names it.
    QString caption(const QString& field) const;

private:
    struct Component {
        QString kind;  // the widget's class, e.g. "QLabel"
        QString text;  // its text (title of a group box) in the definition
        QString buddy; // a label's buddy
        int parent = -1;
    };
    QString textOf(int index) const;
    // Components in definition order (the window's creation order).
    std::vector<Component> components_;
    QStringList names_;
    QHash<QString, int> byName_;
    LanguageBlock block_;
};
