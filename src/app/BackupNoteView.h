// The note of the last automatic backup in the window: a label beside the
// status bar, its path as the tip, red like a fault when the backup failed.
// It goes when a new connection starts.
#pragma once

#include <QObject>

class CUnitBackups;
class QLabel;
class TFormMain;

class CBackupNoteView : public QObject {
    Q_OBJECT
public:
    CBackupNoteView(CUnitBackups& backups, TFormMain& form);

private:
    void show();

    CUnitBackups& m_backups;
    TFormMain& m_form;
    QLabel* m_label = nullptr;
};
