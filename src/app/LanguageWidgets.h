// The sweep that puts a language block's captions and hints onto the
// controls of a widget tree, and the filter that hides switched-off hints.
#pragma once

#include "app/LanguageFile.h"

#include <QObject>

// Puts the captions, texts and hints of `block` onto every descendant of
// `root` (not `root` itself), in creation order, by the component's kind:
//   label (QLabel)                       text := all pieces joined with LF
//   push button, tool button, check box,
//   radio button (QAbstractButton)       text := first piece
//   group box                            title := first piece
//   single-line edit (QLineEdit)         tool tip := first piece (text untouched)
//   page of a QTabWidget                 its tab text := first piece
//   object with a "title" property       title := first piece (file dialog objects)
//   anything else                        nothing
// Hints of widgets: an element with a Hint child sets the tool tip to the
// Hint's pieces joined with LF and turns the hint display on; an element
// without one turns the hint display off and keeps the tool tip; a missing
// element changes nothing. The hint display is the bool dynamic property
// "hintShown" (see kHintShownProperty and THintDisplayFilter). The hint of a
// tab page is also put on its tab while the page's hint display is on.
// Objects with an empty object name are skipped.
void applyLanguageBlock(QObject* root, const LanguageBlock& block);

// The same for one object only (for components that are not in the tree).
void applyLanguageEntry(QObject* component, const LanguageBlock& block);

// The name of the hint display flag property.
inline constexpr const char* kHintShownProperty = "hintShown";

// Event filter that keeps a widget's tool tip from showing while its hint
// display is off (property "hintShown" set to false). Widgets without the
// property show their tool tips as usual. Install it on the application
// object (qApp->installEventFilter) to cover every widget.
class THintDisplayFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

