// The progress of read-all and write-all in the status area: a bar with the
// step of the chain and, beside it, the group being read or written. When a
// chain ends the bar goes; the label tells how it ended (write-all: which
// groups were written; a chain that stopped: where). Nothing modal.
#pragma once

#include <QObject>
#include <QStringList>

class QLabel;
class QProgressBar;
class TFormMain;

class CChainProgress : public QObject {
    Q_OBJECT
public:
    enum class Chain { None, ReadAll, WriteAll };

    explicit CChainProgress(TFormMain& form);

    // A chain starts with this many steps; the label of a former run goes.
    void start(Chain chain, int steps);
    // The next step of the running chain reads or writes the group of id.
    void step(int id);
    // The write of id was sent (write-all lists it at the end).
    void written(int id);
    // The running chain stopped at the answer of id before its end.
    void stoppedAt(int id);
    // The running chain is over: the bar goes, the label tells the end.
    void finish();

    Chain running() const { return m_chain; }
    int stepShown() const { return m_step; }
    int stepCount() const { return m_steps; }
    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }
    // The name of a group in the window's language, by function id.
    QString groupName(int id) const;

private:
    TFormMain& m_form;
    QProgressBar* m_bar = nullptr;
    QLabel* m_label = nullptr;
    Chain m_chain = Chain::None;
    int m_step = 0;
    int m_steps = 0;
    int m_stoppedAt = 0;
    QStringList m_written;
};
