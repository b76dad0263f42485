// The progress of read-all and write-all: the step of the chain and the
// group being read or written. When a chain ends the step goes; the note tells
// how it ended (write-all: which groups were written; a chain that stopped:
// where). A view shows it (the window: a bar and a label beside the status
// bar) and follows changed().
#pragma once

#include <QObject>
#include <QList>
#include <QStringList>

class IConnectionWindow;

class CChainProgress : public QObject {
    Q_OBJECT
public:
    enum class Chain { None, ReadAll, WriteAll };

    CChainProgress(IConnectionWindow& window, QObject* parent);

    // A chain starts with this many steps; the label of a former run goes.
    void start(Chain chain, int steps);
    // The next step of the running chain reads or writes the group of id.
    void step(int id);
    // Write-all will write the group of id (its write button is enabled).
    void expect(int id);
    // The unit confirmed the write of id (write-all lists it at the end).
    void written(int id);
    // The write of id sent nothing: a value does not fit its field; reason
    // is the message that names the field.
    void refused(int id, const QString& reason);
    // The running chain stopped at the answer of id before its end.
    void stoppedAt(int id);
    // The running chain is over: the bar goes, the label tells the end.
    // True when everything the chain was asked for was done: read-all ran to
    // its end, or write-all had every group it set out to write confirmed.
    bool finish();
    // After finish() returned false: what was not done, for the status bar
    // (where the chain stopped, the groups not written, and why).
    QString problem() const { return m_problem; }

    Chain running() const { return m_chain; }
    int stepShown() const { return m_step; }
    int stepCount() const { return m_steps; }
    // What a view shows: the step out of its count while a chain runs (the
    // bar), and the note (the group under way, or how the chain ended).
    bool barShown() const { return m_barShown; }
    int barValue() const { return m_barValue; }
    int barMaximum() const { return m_barMaximum; }
    const QString& note() const { return m_note; }
    bool noteShown() const { return m_noteShown; }
    // The name of a group in the window's language, by function id.
    QString groupName(int id) const;
    // Write-all: the function ids of the groups the unit confirmed, in the
    // order written (valid after finish() until the next start()).
    const QList<int>& confirmed() const { return m_confirmed; }

signals:
    // What a view shows changed.
    void changed();

private:
    IConnectionWindow& m_window;
    bool m_barShown = false;
    int m_barValue = 0;
    int m_barMaximum = 1;
    QString m_note;
    bool m_noteShown = false;
    Chain m_chain = Chain::None;
    int m_step = 0;
    int m_steps = 0;
    int m_stoppedAt = 0;
    QStringList m_written;
    QList<int> m_expected;     // write-all: the groups due at the start
    QList<int> m_confirmed;    // write-all: the groups the unit confirmed
    QStringList m_reasons;     // write-all: why a group was not sent
    QString m_problem;
};
