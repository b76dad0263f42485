// TFormMain: the two append operations, the log file and CheckBoxLogfile.
#include "app/UnitMain.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QVariant>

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

void TFormMain::SetupLogFile() {
    if (logfileSwitch) {
        logFile.close();
        logFile.open(logFileName(std::time(nullptr))); // stays closed when it cannot be created
        ui.RichEditDebug->setEnabled(true);
        ui.RichEditDebug->clear();
        ui.RichEditDebug->setVisible(true);
        if (!ui.CheckBoxLogfile->isChecked()) {
            // Checking the box from here must not set the log file up a second time.
            settingUpLog_ = true;
            ui.CheckBoxLogfile->setChecked(true);
            settingUpLog_ = false;
        }
        debugLog(LogLine::header(logTime(), revisionCaption().toLocal8Bit().toStdString()));
        debugLog(LogLine::separator());
    } else {
        logFile.close();
        ui.RichEditDebug->setEnabled(false);
        ui.RichEditDebug->setVisible(false);
        if (ui.CheckBoxLogfile->isChecked()) {
            settingUpLog_ = true;
            ui.CheckBoxLogfile->setChecked(false);
            settingUpLog_ = false;
        }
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
}
