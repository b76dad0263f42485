// The progress of read-all and write-all in the window: a bar with the step
// of the chain and, beside it, a label with the group under way or how the
// chain ended, in one row with the status bar. Nothing modal.
#pragma once

#include <QObject>

class CChainProgress;
class QLabel;
class QLineEdit;
class QProgressBar;

class CChainProgressView : public QObject {
    Q_OBJECT
public:
    // The bar and its label join the status bar's row.
    CChainProgressView(CChainProgress& progress, QLineEdit* statusBar, QObject* parent);

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }

private:
    void show();

    CChainProgress& m_progress;
    QProgressBar* m_bar = nullptr;
    QLabel* m_label = nullptr;
};
