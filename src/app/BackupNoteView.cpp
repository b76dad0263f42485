/*
 * Puts a hidden label beside the status bar edit and shows or hides it according to the note kept
 * by the backups object. The constructor looks for the box layout that holds the status edit and
 * inserts the label right after it. If no such layout exists, the label stays a plain child of the
 * same parent and is never placed in a layout. Each noteChanged signal reruns show. Pressing the
 * start button down clears the note, which is how the label goes when a new connection starts.
 */
#include "app/BackupNoteView.h"

#include "app/UnitMain.h"
#include "config/UnitBackups.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

CBackupNoteView::CBackupNoteView(CUnitBackups& backups, TFormMain& form)
    : QObject(&form), m_backups(backups), m_form(form) {
    setObjectName(QStringLiteral("CBackupNoteView"));
    QLineEdit* status = form.ui.EditStatusBar;
    QWidget* parent = status->parentWidget();
    m_label = new QLabel(parent);
    m_label->setObjectName(QStringLiteral("LabelBackup"));
    m_label->setVisible(false);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Beside the status bar, in the row the progress display made for it.
    QBoxLayout* row = nullptr;
    if (parent) {
        // findChildren searches the parent's whole subtree, so a nested row is found too.
        for (QBoxLayout* layout : parent->findChildren<QBoxLayout*>()) {
            if (layout->indexOf(status) >= 0) {
                row = layout;
                break;
            }
        }
    }
    if (row)
        row->insertWidget(row->indexOf(status) + 1, m_label);

    connect(&backups, &CUnitBackups::noteChanged, this, &CBackupNoteView::show);
    connect(form.ui.SpeedButtonStart, &QAbstractButton::toggled, this, [this](bool down) {
        if (down)
            m_backups.clearNote();
    });
}

void CBackupNoteView::show() {
    if (!m_backups.noteShown()) {
        m_label->setVisible(false);
        return;
    }
    const bool failed = m_backups.noteTellsFailure();
    m_label->setText(m_backups.note());
    m_label->setToolTip(m_backups.noteTip());
    // Red like a fault in the status bar; otherwise the window's colours.
    m_label->setAutoFillBackground(failed);
    QPalette pal = m_label->parentWidget() ? m_label->parentWidget()->palette() : m_label->palette();
    if (failed) {
        pal.setColor(QPalette::Window, m_form.colourOf(StatusColour::Red));
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    }
    m_label->setPalette(pal);
    m_label->setVisible(true);
}
