#pragma once
// The two questions that stand between the technician and a loss of data:
// a factory reset, and closing the window with changes not yet written to
// the unit. The window asks them through replaceable function objects
// (TFormMain::confirmReset, TFormMain::askUnwritten); these are the real
// modal dialogs behind them. Every text comes from the window's language.

#include <QString>
#include <QStringList>

class QWidget;

// A factory reset about to be sent.
struct TResetQuestion {
    int kind = 0;       // 0 factory reset, 1 parameters, 2 complete (the reset commands' order)
    QString unit;       // the unit's serial number as the window shows it
    QString erases;     // what this kind of reset erases on the unit
    QString lastBackup; // the unit's newest backup; empty when it has none
    QString title;      // the reset button's caption
    QString text;       // the whole question as the dialog shows it
    QString confirm;    // the button that resets
    QString cancel;     // the button that sends nothing (the default)
};

// Changes that were not written, while the window is closing.
enum class TUnwrittenChoice { WriteAll, Discard, Cancel };
struct TUnwrittenQuestion {
    QStringList groups; // the groups whose write is due, by name
    QString title;
    QString text;
    QString writeAll, discard, cancel; // the buttons (Cancel is the default)
};

// The modal dialogs; true / the button the technician chose. Escape and the
// window's close button answer Cancel.
bool askResetInDialog(QWidget* parent, const TResetQuestion& question);
TUnwrittenChoice askUnwrittenInDialog(QWidget* parent, const TUnwrittenQuestion& question);
