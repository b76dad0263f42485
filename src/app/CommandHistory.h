#pragma once
// The session history of the manual command line, as terminal programs keep
// one: every command sent is recorded; Up brings back the previous one, Down
// the next one and, past the newest, the line that was being typed.
//
// The history watches the edit (an event filter) and the send button. Enter
// in the edit presses the send button; the button's click records the text,
// so a command is recorded once however it was sent. The window keeps the
// newest entries in its settings and hands them back at the next start.

#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLineEdit;

class TCommandHistory : public QObject {
    Q_OBJECT
public:
    // At most this many commands are kept; the oldest go first.
    static constexpr int kCapacity = 500;

    TCommandHistory(QLineEdit* edit, QAbstractButton* send, QObject* parent = nullptr);

    // Adds a command: empty and blank texts are not kept, nor a repetition of
    // the newest entry. Navigation starts again below the newest entry.
    void record(const QString& command);
    // Up and Down: shows the previous or next entry in the edit.
    void previous();
    void next();

    const QStringList& entries() const { return entries_; }
    // Replaces the history (oldest first), e.g. with the one of the last start.
    void setEntries(const QStringList& commands);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QString& text);

    QLineEdit* edit_;
    QAbstractButton* send_;
    QStringList entries_;
    // The entry shown, or entries_.size() for the line being typed.
    int position_ = 0;
    // The line being typed when Up was first pressed.
    QString draft_;
};
