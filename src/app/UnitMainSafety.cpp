// TFormMain: the questions before a factory reset and before closing with
// changes that were not written, and the backups folder of the File menu.
#include "app/UnitMain.h"
#include "config/UnitBackups.h"
#include "connection/ChainProgress.h"
#include "connection/Connection.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

void TFormMain::createSafetyQuestions() {
    confirmReset = [this](const TResetQuestion& q) { return askResetInDialog(this, q); };
    askUnwritten = [this](const TUnwrittenQuestion& q) { return askUnwrittenInDialog(this, q); };
    // Write all chosen on closing: the window closes once write-all ended
    // with every group confirmed. When it did not, the window stays open and
    // connected, with the red status naming what was not written: closing
    // anyway would lose those changes without the technician seeing which,
    // and asking again at once would hide that status behind the same
    // question. Closing again asks again (the groups are still due).
    connect(connection, &CConnection::writeAllEnded, this, [this](bool complete) {
        if (!closeAfterWriteAll_)
            return;
        closeAfterWriteAll_ = false;
        if (!complete)
            return;
        closeConfirmed_ = true;
        // Not from inside the tick (or the close event) that ended write-all.
        QTimer::singleShot(0, this, [this] { close(); });
    });
}

// ------------------------------------------------------------------ factory resets

TResetQuestion TFormMain::resetQuestion(int kind) const {
    TResetQuestion q;
    q.kind = kind;
    q.unit = text(TextKey::labelTAGnr) + QLatin1Char(' ') + QString::asprintf("%07d", deviceSerialNumber);
    switch (kind) {
    case 0:
        q.title = ui.ButtonTagFactoryRes->text();
        q.erases = programText("txtResetErasesFactory",
                               "Every parameter and the call numbers (alarm, busy and PC numbers) go back to "
                               "their factory values. The subscription to the base (AC, PARK, SARI) stays.");
        break;
    case 1:
        q.title = ui.ButtonTagFactoryResParam->text();
        q.erases = programText("txtResetErasesParameters",
                               "Every parameter goes back to its factory value. The call numbers and the "
                               "subscription to the base stay.");
        break;
    default:
        q.title = (lumoView ? ui.ButtonTAGFactoryCompleteResLumo : ui.ButtonTAGFactoryCompleteRes)->text();
        q.erases = programText("txtResetErasesComplete",
                               "Everything goes back to the delivery state: every parameter, the call numbers "
                               "and the subscription to the base (AC, PARK, SARI). The unit must then be "
                               "subscribed to its base again.");
        break;
    }
    q.lastBackup = CUnitBackups::lastBackup(deviceSerialNumber);
    const QString backup =
        q.lastBackup.isEmpty()
            ? programText("txtResetNoBackup", "There is no backup of this unit.")
            : programText("txtResetLastBackup", "Last backup of this unit: %1").arg(QDir::toNativeSeparators(q.lastBackup));
    q.text = programText("txtResetQuestion", "%1 of the unit %2?").arg(q.title, q.unit) + QStringLiteral("\n\n") + q.erases +
             QStringLiteral("\n\n") + backup;
    q.confirm = q.title;
    q.cancel = programText("txtButtonCancel", "Cancel");
    return q;
}

bool TFormMain::confirmFactoryReset(int kind) {
    // Only a Ready unit takes the reset; otherwise nothing goes out anyway.
    if (connection->state() != Conn::Ready)
        return true;
    if (!confirmReset || !confirmReset(resetQuestion(kind)))
        return false;
    // The ticks ran while the question was open: a unit that is no longer
    // Ready would not take the reset, and the window keeps what it shows.
    return connection->state() == Conn::Ready;
}

// ------------------------------------------------------------------ closing

bool TFormMain::mayClose() {
    if (closeConfirmed_) {
        closeConfirmed_ = false;
        return true;
    }
    if (closeAfterWriteAll_) {
        // The write-all chosen on closing is still under way: it closes the
        // window when it ends. A connection that ended took it with it.
        if (connection->progress().running() == CChainProgress::Chain::WriteAll)
            return false;
        closeAfterWriteAll_ = false;
    }
    const bool connected = ui.SpeedButtonStart->isChecked() && connection->state() != Conn::Idle;
    const QList<int> due = connected ? connection->pendingWrites() : QList<int>();
    if (due.isEmpty())
        return true;

    TUnwrittenQuestion q;
    for (int id : due)
        q.groups << connection->progress().groupName(id);
    q.title = programText("txtUnwrittenTitle", "Changes not written");
    q.text = programText("txtUnwrittenQuestion", "These changes were not written to the unit %1:")
                 .arg(text(TextKey::labelTAGnr) + QLatin1Char(' ') + QString::asprintf("%07d", deviceSerialNumber)) +
             QStringLiteral("\n\n") + q.groups.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
             programText("txtUnwrittenAsk", "Write them to the unit before closing?");
    q.writeAll = programText("txtUnwrittenWriteAll", "Write all");
    q.discard = programText("txtUnwrittenDiscard", "Discard");
    q.cancel = programText("txtButtonCancel", "Cancel");
    const TUnwrittenChoice choice = askUnwritten ? askUnwritten(q) : TUnwrittenChoice::Cancel;
    switch (choice) {
    case TUnwrittenChoice::Discard:
        return true;
    case TUnwrittenChoice::Cancel:
        return false;
    case TUnwrittenChoice::WriteAll:
        break;
    }
    if (connection->state() == Conn::Idle) {
        // The connection ended while the question was open: said in red.
        connection->writeAllClick();
        return false;
    }
    if (connection->state() != Conn::Ready) {
        // A command (or read-all) is under way: write-all cannot start now.
        setStatus(programText("txtCloseUnitBusy",
                              "The unit is busy: nothing was written and the window stays open. Close it "
                              "again when the unit is ready."),
                  StatusColour::Red);
        return false;
    }
    closeAfterWriteAll_ = true;
    connection->writeAllClick();
    return false;
}

// ------------------------------------------------------------------ File menu

void TFormMain::OpenBackupsFolderClick() {
    // The connected unit's folder when it has backups, else the folder of all.
    QString folder = CUnitBackups::unitFolder(deviceSerialNumber);
    if (deviceSerialNumber == 0 || !QFileInfo(folder).isDir())
        folder = backupFolderPath();
    QDir().mkpath(folder);
    if (!openHelp || !openHelp(QUrl::fromLocalFile(folder)))
        setStatus(programText("txtBackupsNoFileManager",
                              "No file manager is registered with the desktop; the backups are in %1")
                      .arg(folder),
                  StatusColour::Red);
}
