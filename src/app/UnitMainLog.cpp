// TFormMain: the two append operations, the log file and CheckBoxLogfile.
#include "app/UnitMain.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QVariant>

#include <QDir>

#include <cerrno>
#include <cstring>
#include <ctime>

void TFormMain::Append(QPlainTextEdit* view, const std::string& text) {
    if (!view)
        return;
    QString add = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    const QVariant capacity = view->property("tarvoCapacity");
    if (capacity.isValid()) {
        const qsizetype held = view->document()->characterCount() - 1;
        const qsizetype room = capacity.toInt() - held;
        if (room <= 0)
            return;
        if (add.size() > room)
            add.truncate(room);
    }
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(add);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

void TFormMain::AppendWithLog(QPlainTextEdit* view, const std::string& text) {
    Append(view, text);
    logFile.write(text);
}

int32_t TFormMain::logTime() const {
    return systemTickMs();
}

QString TFormMain::revisionCaption() const {
    return ui.Revision->text();
}

// The box and the menu entry say whether a log file is being written.
void TFormMain::showLogFileState() {
    const bool writing = logFile.isOpen();
    if (ui.CheckBoxLogfile->isChecked() != writing) {
        // Setting the box from here must not set the log file up a second time.
        settingUpLog_ = true;
        ui.CheckBoxLogfile->setChecked(writing);
        settingUpLog_ = false;
    }
    if (WriteLogAction)
        WriteLogAction->setChecked(writing);
}

void TFormMain::SetupLogFile() {
    if (logfileSwitch) {
        logFile.close();
        // In the user's state folder (made when missing), never over an
        // earlier log; the program runs on without a file it cannot make.
        const QString folder = logFolderPath();
        const std::string path = uniqueLogFilePath(folder.toLocal8Bit().toStdString(), std::time(nullptr));
        if (!QDir().mkpath(folder) || !logFile.open(path)) {
            const int error = errno;
            reportLogFailure(QString::fromLocal8Bit(path.c_str()), QString::fromLocal8Bit(std::strerror(error)));
        } else {
            logNote_.clear();
        }
        ui.RichEditDebug->setEnabled(true);
        ui.RichEditDebug->clear();
        ui.RichEditDebug->setVisible(true);
        showLogFileState();
        debugLog(LogLine::header(logTime(), revisionCaption().toLocal8Bit().toStdString()));
        debugLog(LogLine::separator());
    } else {
        logFile.close();
        ui.RichEditDebug->setEnabled(false);
        ui.RichEditDebug->setVisible(false);
        showLogFileState();
    }
}

void TFormMain::CheckBoxLogfileClick() {
    logfileSwitch = ui.CheckBoxLogfile->isChecked();
    if (!settingUpLog_)
        SetupLogFile();
}

void TFormMain::LogFlush() {
    logFile.flush();
}

void TFormMain::LogClosingLine(const std::string& line) {
    if (!logFile.isOpen())
        return;
    logFile.write(line);
    logFile.close();
    showLogFileState();
}
