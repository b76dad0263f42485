/*
 * Turns the dialog's description|pattern filter into Qt's form and appends a missing default
 * extension. Runs a QFileDialog from these settings. An accepted file goes through choose(), which
 * stores it and emits chosen().
 */
#include "app/FileDialogSpec.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

QString TFileDialogSpec::qtFilter() const {
    const QStringList parts = filter_.split('|');
    // Pieces are taken in pairs and a trailing odd piece is dropped; "XML|*.xml;*.bak" becomes
    // "XML (*.xml *.bak)".
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    return out.join(QStringLiteral(";;"));
}

QString TFileDialogSpec::withDefaultExt(const QString& chosen) const {
    // "unit" with default extension "xml" becomes "unit.xml"; "unit.cfg", an empty name or an
    // empty default extension come back unchanged.
    if (chosen.isEmpty() || defaultExt_.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + '.' + defaultExt_;
}

void TFileDialogSpec::choose(const QString& path) {
    fileName_ = path;
    const QFileInfo chosenFile(path);
    // A relative path leaves the folder for the next dialog as it was.
    if (chosenFile.isAbsolute())
        directory_ = chosenFile.absolutePath();
    emit chosen(path);
}

bool TQtFileDialogRunner::execute(TFileDialogSpec& dialog, bool save, QWidget* parent) {
    QFileDialog dlg(parent, dialog.title(), dialog.directory(), dialog.qtFilter());
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(dialog.defaultExt());
    // QFileDialog asks before overwriting unless told not to, so it asks only when OverwritePrompt
    // is set.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(dialog.options() & TFileDialogSpec::OverwritePrompt));
    dlg.setOption(QFileDialog::ReadOnly, false);
    if (!dialog.fileName().isEmpty())
        dlg.selectFile(dialog.fileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    dialog.choose(dialog.withDefaultExt(dlg.selectedFiles().first()));
    return true;
}
