/*
 * Tracks one chain at a time: start resets everything, step advances the bar and the note, and
 * expect, written, refused and stoppedAt collect the outcome. finish builds the closing note and
 * the problem text and tells whether everything was done. Each change to what a view shows emits
 * changed. Outside a running chain, step and stoppedAt do nothing and finish returns true.
 */
#include "connection/ChainProgress.h"

#include "connection/ConnectionWindow.h"
#include "connection/GroupTable.h"

using namespace conn;

CChainProgress::CChainProgress(IConnectionWindow& window, QObject* owner) : QObject(owner), m_window(window) {
    setObjectName(QStringLiteral("CChainProgress"));
}

QString CChainProgress::groupName(int id) const {
    // The names are program texts of the language file, keyed in the group table.
    if (const GroupRow* row = findGroup(id)) {
        return m_window.programText(row->nameKey, row->english);
    }
    // An id missing from the group table shows as its number.
    return QString::number(id);
}

void CChainProgress::start(Chain chain, int steps) {
    m_chain = chain;
    m_steps = steps;
    m_step = 0;
    m_stoppedAt = 0;
    m_written.clear();
    m_expected.clear();
    m_confirmed.clear();
    m_reasons.clear();
    m_problem.clear();
    // A chain of zero steps keeps a bar maximum of 1 and hides the bar and the note.
    m_barMaximum = steps > 0 ? steps : 1;
    m_barValue = 0;
    m_barShown = steps > 0;
    m_note.clear();
    m_noteShown = steps > 0;
    emit changed();
}

void CChainProgress::step(int id) {
    if (m_chain == Chain::None) {
        return;
    }
    m_step += 1;
    // A step beyond the announced count raises it: with 3 steps announced, a fourth step shows 4
    // of 4.
    if (m_step > m_steps) {
        m_steps = m_step;
        m_barMaximum = m_steps;
    }
    m_barValue = m_step;
    const QString verb = m_chain == Chain::ReadAll ? m_window.programText("txtChainReading", "Reading:")
                                                   : m_window.programText("txtChainWriting", "Writing:");
    m_note = verb + QLatin1Char(' ') + groupName(id);
    emit changed();
}

void CChainProgress::expect(int id) {
    if (!m_expected.contains(id)) {
        m_expected << id;
    }
}

void CChainProgress::written(int id) {
    // Confirmations are kept by id and written groups by name, each without duplicates.
    if (!m_confirmed.contains(id)) {
        m_confirmed << id;
    }
    const QString name = groupName(id);
    if (!m_written.contains(name)) {
        m_written << name;
    }
}

void CChainProgress::refused(int id, const QString& reason) {
    // A refused group counts as expected, so finish names it as not written.
    expect(id);
    if (!reason.isEmpty() && !m_reasons.contains(reason)) {
        m_reasons << reason;
    }
}

void CChainProgress::stoppedAt(int id) {
    if (m_chain != Chain::None && m_stoppedAt == 0) {
        // Only the first stop is kept; an id of 0 or less is stored as -1 and shown as "?".
        m_stoppedAt = id > 0 ? id : -1;
    }
}

bool CChainProgress::finish() {
    if (m_chain == Chain::None) {
        return true;
    }
    const Chain chain = m_chain;
    // The chain is cleared first, so a second finish returns true without building a note.
    m_chain = Chain::None;
    m_barShown = false;
    QString text;
    if (m_stoppedAt != 0) {
        text =
            (chain == Chain::ReadAll ? m_window.programText("txtChainReadStopped", "Read-all stopped at")
                                     : m_window.programText("txtChainWriteStopped", "Write-all stopped at")) +
            QLatin1Char(' ') + (m_stoppedAt > 0 ? groupName(m_stoppedAt) : QStringLiteral("?"));
    }
    if (chain == Chain::WriteAll) {
        const QString list = m_written.isEmpty()
                                 ? m_window.programText("txtChainNothingWritten", "nothing written")
                                 : m_window.programText("txtChainWritten", "Written:") + QLatin1Char(' ') +
                                       m_written.join(QStringLiteral(", "));
        text = text.isEmpty() ? list : text + QStringLiteral("; ") + list;
    }
    // A group counts as written only when the unit confirmed it; every group
    // that write-all set out to write and that was not confirmed is named.
    QStringList notWritten;
    for (int id : m_expected) {
        const QString name = groupName(id);
        // A name already listed as written is left out when two ids share it.
        if (!m_confirmed.contains(id) && !notWritten.contains(name) && !m_written.contains(name)) {
            notWritten << name;
        }
    }
    if (!notWritten.isEmpty()) {
        text += QStringLiteral("; ") + m_window.programText("txtChainNotWritten", "Not written:") +
                QLatin1Char(' ') + notWritten.join(QStringLiteral(", "));
    }
    m_note = text;
    m_noteShown = !text.isEmpty();
    emit changed();
    const bool done = m_stoppedAt == 0 && notWritten.isEmpty() && m_reasons.isEmpty();
    m_problem.clear();
    if (!done) {
        QStringList parts{text};
        parts << m_reasons;
        m_problem = parts.join(QStringLiteral(" - "));
    }
    return done;
}
