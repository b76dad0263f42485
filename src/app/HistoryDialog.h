#pragma once
// THistoryDialog: "Unit history" — what this installation (or, with a
// shared server, every station) did to one unit, newest first: reads,
// writes, resets and production runs, with their results, where, by whom and
// the configuration file each left.
//
// The dialog opens on the unit connected to the main window and follows the
// window to the next unit; any other serial number can be typed in. One
// entry selected shows what it holds below the list (a write's changes, else
// its file's values); two selected are compared field by field, in the
// table the changes before write-all are shown in. Restore loads the file of
// the entry selected into the main window and starts write-all there, so the
// technician sees the changes, and the write and its read-back follow as
// after the window's own write-all button; only onto the unit the entry is of.

#include "history/HistoryEntry.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <string>

class TFormMain;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct TChangesRow;
namespace history {
class CUnitHistory;
}

// The history's state as the window says it, in the window's language: the
// shared server connecting, reachable (entries being sent) or not (entries
// kept); without a shared server the history's own note (empty: all well).
QString HistoryStateText(const TFormMain& form, history::CUnitHistory& history);

class THistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit THistoryDialog(TFormMain& form);
    ~THistoryDialog() override;

    QLineEdit* serialEdit() const { return m_serial; }
    QPushButton* showButton() const { return m_show; }
    // The entries of the serial number shown, newest first (ColCount columns).
    QTableWidget* table() const { return m_table; }
    // What the detail table below holds, and the table itself.
    QLabel* detailLabel() const { return m_detailLabel; }
    QTableWidget* detailTable() const { return m_detail; }
    QPushButton* restoreButton() const { return m_restore; }
    // Why nothing was shown or restored, or what Restore has begun.
    QLabel* messageLabel() const { return m_message; }
    // The history's own state: the shared server reachable or not, entries
    // waiting to be sent, no history kept.
    QLabel* statusLabel() const { return m_status; }

    // The entries of serial (put into the field); false when it is no serial
    // number or the history cannot be asked (the message says why).
    bool showSerial(const QString& serial);
    // The list anew from the history, the entries selected staying so.
    void refresh();
    // Opened from the menu: on the unit connected to the window, if any.
    void openOnWindowUnit();
    // The serial number of the unit connected to the main window (empty:
    // none), as it identified itself, whatever file the window has loaded since.
    QString connectedSerial() const;

    // The texts in the window's language (also after a language change).
    void retranslate();

    enum Column { ColTime, ColAction, ColResult, ColStation, ColUser, ColFirmware, ColPackage, ColFile, ColCount };

    // An entry's action and result words in the window's language (a word
    // this program does not know is shown as it is stored).
    QString actionText(const QString& action) const;
    QString resultText(const QString& result) const;

private:
    // A field's value as an entry holds it: from its file (raw: the file's
    // text), or the value a write's change left (changed). row: the field's
    // row of the element table (-1: not known; a change names its field by
    // caption, and some captions stand for more than one row).
    struct FieldValue {
        QString field;
        QString group;
        QString shown;
        std::optional<std::string> raw;
        bool changed = false;
        int row = -1;
    };

    QString text(const char* key, const char* english) const;
    void showClick();
    void fillTable(const QList<history::Entry>& entries, const QStringList& selected);
    QStringList selectedUids() const;
    // The entry with its content and changes (asked once per list).
    const history::Entry* fullEntry(const QString& uid);
    void selectionChanged();
    void showOne(const history::Entry& entry);
    void showTwo(const history::Entry& older, const history::Entry& newer);
    // unknown: the text of a value not known (null: "not recorded").
    void showDetail(const QString& title, const QStringList& headers, const QList<TChangesRow>& rows,
                    const QString& unknown = QString());
    // The values of an entry's file, in the element table's order (nothing
    // when it has none, or it cannot be read: why says why).
    std::optional<QList<FieldValue>> fileValues(const history::Entry& entry, QString* why) const;
    QList<FieldValue> valuesOf(const history::Entry& entry) const;
    QString entryCaption(const history::Entry& entry) const;
    void restoreClick();
    bool unitReady() const;
    void showMessage(const QString& message, bool fault);
    void showStatus();
    void updateRestore();

    TFormMain& m_form;
    QPointer<history::CUnitHistory> m_history;
    // The serial number the list shows, and the unit of the window followed last.
    QString m_shown;
    QString m_followed;
    // The entries of the list with their content, once asked for.
    QHash<QString, history::Entry> m_full;

    QLabel* m_serialLabel = nullptr;
    QLineEdit* m_serial = nullptr;
    QPushButton* m_show = nullptr;
    QLabel* m_message = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_detailLabel = nullptr;
    QTableWidget* m_detail = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_status = nullptr;
};
