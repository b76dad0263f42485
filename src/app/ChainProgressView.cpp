/*
 * Puts a progress bar and a label beside the window's status line and copies the state of
 * CChainProgress into them each time it signals changed. The constructor moves the status edit
 * into a new horizontal row at the edit's old place in the parent's box layout. The edit gets
 * stretch 1, so the bar and label take only their own width. Both start hidden, and show() alone
 * sets their range, value, text and visibility.
 */
#include "app/ChainProgressView.h"

#include "connection/ChainProgress.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

CChainProgressView::CChainProgressView(CChainProgress& progress, QLineEdit* status, QObject* parent)
    : QObject(parent), m_progress(progress) {
    setObjectName(QStringLiteral("CChainProgressView"));
    QWidget* row = status->parentWidget();
    // Without a parent box layout, the bar and label are still created as children of the row but
    // are placed in no layout.
    auto* layout = row ? qobject_cast<QBoxLayout*>(row->layout()) : nullptr;
    m_label = new QLabel(row);
    m_label->setObjectName(QStringLiteral("LabelChainProgress"));
    m_bar = new QProgressBar(row);
    m_bar->setObjectName(QStringLiteral("ProgressBarChain"));
    // Shows, for example, "3 / 12" for value 3 of maximum 12.
    m_bar->setFormat(QStringLiteral("%v / %m"));
    m_bar->setMaximumWidth(160);
    m_bar->setVisible(false);
    m_label->setVisible(false);
    if (layout) {
        const int index = layout->indexOf(status);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        layout->insertLayout(index, line);
        layout->removeWidget(status);
        line->addWidget(status, 1);
        line->addWidget(m_label);
        line->addWidget(m_bar);
    }
    connect(&progress, &CChainProgress::changed, this, &CChainProgressView::show);
}

void CChainProgressView::show() {
    m_bar->setRange(0, m_progress.barMaximum());
    m_bar->setValue(m_progress.barValue());
    m_bar->setVisible(m_progress.barShown());
    m_label->setText(m_progress.note());
    m_label->setVisible(m_progress.noteShown());
}
