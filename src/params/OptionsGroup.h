// The options word and the range alarm on the window: the option check boxes
// of the BRONDA group with their interlocks, the older options group whose
// buttons run the same handlers, and the range-alarm edits.
#pragma once

#include "connection/AnswerLine.h"
#include "params/Options.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class CConnection;
class QAbstractButton;
class QLineEdit;
class IGroupWindow;
enum class AnswerEnd;

class COptionsGroup : public QObject {
    Q_OBJECT
public:
    COptionsGroup(IGroupWindow& window, CConnection& connection);

    // Handlers of the read and write buttons.
    void optionsReadClick();
    void optionsWriteClick();
    void rangeReadClick();
    void rangeWriteClick();

    // Decoders (function ids 10 and 9).
    AnswerEnd optionsAnswer(const conn::AnswerLine& line);
    AnswerEnd rangeAnswer(const conn::AnswerLine& line);

    // The options word as last read or written.
    uint16_t optionsWord = params::kOptionAlwaysSet;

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
    // A write that is refused: red status bar and a debug-log line, nothing sent.
    void refuse(const QString& message);

    IGroupWindow& m_form;
    CConnection& m_connection;
};
