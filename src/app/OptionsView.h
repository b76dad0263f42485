// The options word and the range alarm on the window: the option check boxes
// of the BRONDA group with their interlocks, the older options group whose
// buttons run the same reads and writes, and the range-alarm edits
// (params/OptionsGroup).
#pragma once

#include "params/Options.h"

#include <QList>
#include <QObject>
#include <QString>

class COptionsGroup;
class IGroupWindow;
class QAbstractButton;
class QLineEdit;

class COptionsView : public QObject {
    Q_OBJECT
public:
    COptionsView(IGroupWindow& window, COptionsGroup& group);

    // The option flags the BRONDA check boxes show.
    static params::OptionBoxes boxesOfWindow(const IGroupWindow& window);
    // The BRONDA check boxes, in the order the decoder sets them.
    static QList<QAbstractButton*> optionBoxes(IGroupWindow& window);
    // Sets the BRONDA check boxes from flags, one after the other in the
    // order the decoder uses; each change runs the box's rule, so the
    // interlocks apply in that order (quick alarm wins over personal alarm).
    static void showBoxes(IGroupWindow& window, const params::OptionBoxes& boxes);
    // The options word of the check boxes as the configuration file keeps it ("%04X").
    static QString optionsWordTextOfWindow(const IGroupWindow& window);
    // Sets the check boxes from an options word given as text (the
    // configuration file's). False, and nothing changed, for an empty text
    // or one that holds no options word.
    static bool applyOptionsWordText(IGroupWindow& window, const QString& text);

private:
    void connectOptionRules();
    void connectRangeRules();
    void enableOptionButtons();
    void enableOldOptionButtons();
    void rangeOffClick();
    void rangeValueChange();
    void rangeRssiChange();
    // Marks an edit whose text is no number (hint says why), or lifts the mark.
    void markField(QLineEdit* edit, const QString& why);
    void unmarkField(QLineEdit* edit);

    IGroupWindow& m_form;
};
