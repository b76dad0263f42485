// The debug log: append operations, view capacities, the log file.
#include "AppFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <unistd.h>

// Each LogLine helper returns the whole line as a std::string. Every line in the table ends in
// "\n" except closedByUser's, which already carries "\r\n".
TEST(LogLines, FormatsOfTheDebugLog) {
    const struct {
        std::string got;
        const char* expected;
    } cases[] = {
        {LogLine::header(-5, "Quillon LUMO Version 3.0  "),
         "-5[-]: Variant, Revision=Quillon LUMO Version 3.0  \n"},
        {LogLine::separator(), "============================================================\n"},
        {LogLine::languageNote("Error: File not found"), "NOTE: languages.xml: Error: File not found\n"},
        {LogLine::configNote("Error: cannot write into file"),
         "NOTE: config file: Error: cannot write into file\n"},
        {LogLine::portOpened(100, 3, true), "100[3]: result=1 ===== PORT opened!\n"},
        {LogLine::portOpened(100, 3, false), "100[3]: result=0 ===== PORT opened!\n"},
        {LogLine::portClosed(7, 46), "7[46]: ===== PORT closed!\n"},
        {LogLine::timeoutPre(1, 2, 5), "1[2]: state=5 ===== TIMEOUT_PRE!\n"},
        {LogLine::timeoutRetry(1, 2, 2), "1[2]: state=2 ===== TIMEOUT_RETRY!\n"},
        {LogLine::timeoutReset(1, 2), "1[2]: ===== TIMEOUT_RESET!\n"},
        {LogLine::timeout(1, 46, 4), "1[46]: state=4 ===== TIMEOUT!\n"},
        {LogLine::received(9, 1, 0x0A, "r 0 %s"), "9[1]<(0x0a):r 0 %s\n"},
        {LogLine::sent(9, 1, "{'c 67 34'0dh 0ah}"), "9[1]>: {'c 67 34'0dh 0ah}\n"},
        {LogLine::sentWithoutConnection(9, 1), "9[1]>: NIX!\n"},
        {LogLine::refused(9, 1, 4, 7), "9[1]>: state=4, function=7\n"},
        {LogLine::noDecoder(9, 1, 1, 77), "9[1]<: state=1, Status=77\n"},
        {LogLine::resetNotReady(9, 1, 0, 98), "9[1]<: State=0, Status=98\n"},
        {LogLine::batteryCounters(3, 0), " [fnr:3,wnr:0]\n"},
        {LogLine::manualLine("r 0 1234"), "r 0 1234\n"},
        {LogLine::closedByUser(), "closed by user (ButtonCloseClick)!\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // A long sequence is never cut.
    const std::string longSeq(5000, 'x');
    // The prefix and line end add exactly 8 characters: "1[1]>: " is 7 and "\n" is 1, whatever the
    // length of the sequence.
    EXPECT_EQ(LogLine::sent(1, 1, longSeq).size(), longSeq.size() + 8);
}

TEST(LogLines, FileNameFromLocalTimeWithoutQuotesOrBlanks) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, which is why these are 1900 and one below the
    // year and month in the expected name. tm_isdst -1 lets mktime decide on daylight saving.
    t.tm_year = 119;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 33;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    EXPECT_EQ(logFileName(when), "logfile_2019-03-05_14-07-33.txt");

    // A second file within the same second gets a name of its own.
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    // While no file of that name exists, the plain name comes back. Creating the file makes the
    // next call add "_2".
    EXPECT_EQ(uniqueLogFilePath(base, when), base + "/logfile_2019-03-05_14-07-33.txt");
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(QString::fromStdString(base + "/logfile_2019-03-05_14-07-33.txt")).open(QIODevice::WriteOnly);
    EXPECT_EQ(uniqueLogFilePath(base, when), base + "/logfile_2019-03-05_14-07-33_2.txt");
}

TEST_F(AppTest, LogfileSwitchCreatesTheFileWithItsHeader) {
    auto form = makeForm({QStringLiteral("LOGFILE")});
    const QStringList logs = logFiles();
    ASSERT_EQ(logs.size(), 1) << logs.join(' ').toStdString();
    EXPECT_TRUE(form->logFile.isOpen());
    EXPECT_FALSE(form->ui.RichEditDebug->isHidden());
    EXPECT_TRUE(form->ui.RichEditDebug->isEnabled());

    // A "%" in the text must reach the file as it stands.
    form->debugLog("answer 100% done\n");
    // The file is read straight from disk, so buffered lines must be flushed first.
    form->LogFlush();
    const QByteArray content = readFile(logs[0]);
    const QList<QByteArray> lines = content.split('\n');
    ASSERT_GE(lines.size(), 4);
    // The file gets "\r\n" line ends, so splitting on '\n' leaves a trailing '\r' on each line.
    // The first line starts with a number that changes from run to run, so only its end is
    // compared.
    EXPECT_TRUE(lines[0].endsWith("[-]: Variant, Revision=Quillon LUMO Version 3.0  \r"))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QByteArray(60, '=') + '\r');
    EXPECT_EQ(lines[2], "answer 100% done\r");
    // The header appears once in the view, not once per destination.
    EXPECT_EQ(form->ui.RichEditDebug->toPlainText().count(QLatin1String("Variant, Revision=")), 1);

    form->FormClose();
    // closedByUser already ends in "\r\n", and the file's conversion of "\n" turns that into
    // "\r\r\n".
    EXPECT_TRUE(readFile(logs[0]).endsWith("answer 100% done\r\nclosed by user (ButtonCloseClick)!\r\r\n"));
}

TEST_F(AppTest, UncheckingTheLogBoxClosesTheFileAndCheckingMakesANewOne) {
    auto form = makeForm({QStringLiteral("LOGFILE")});
    const QString first = logFiles().value(0);
    // Unchecking runs the box's handler, which clears logfileSwitch, closes the file and hides and
    // disables the debug view.
    form->ui.CheckBoxLogfile->setChecked(false);
    EXPECT_FALSE(form->logfileSwitch);
    EXPECT_FALSE(form->logFile.isOpen());
    EXPECT_TRUE(form->ui.RichEditDebug->isHidden());
    EXPECT_FALSE(form->ui.RichEditDebug->isEnabled());
    form->debugLog("not in the file\n");
    EXPECT_FALSE(readFile(first).contains("not in the file"));

    form->ui.CheckBoxLogfile->setChecked(true);
    EXPECT_TRUE(form->logfileSwitch);
    EXPECT_TRUE(form->logFile.isOpen());
    // A log written while the box was unchecked reaches neither the old file nor the view. The new
    // file gets exactly one header.
    EXPECT_FALSE(form->ui.RichEditDebug->toPlainText().contains(QLatin1String("not in the file")));
    form->LogFlush();
    const QByteArray content = readFile(QString::fromStdString(form->logFile.path()));
    EXPECT_EQ(content.count("Variant, Revision="), 1);
}

TEST_F(AppTest, ViewsHoldAtMostTheirCapacity) {
    auto form = makeForm({QStringLiteral("LOGFILE")});
    const std::string chunk(4000, 'a');
    for (int i = 0; i < 3; ++i)
        form->AppendWithLog(form->ui.RichEditManualAnswer, chunk);
    // Three chunks of 4000 make 12000 characters; the answer view keeps 10000. Adding "tail\n"
    // leaves the size at 10000.
    EXPECT_EQ(form->ui.RichEditManualAnswer->toPlainText().size(), 10000);
    form->AppendWithLog(form->ui.RichEditManualAnswer, "tail\n");
    EXPECT_EQ(form->ui.RichEditManualAnswer->toPlainText().size(), 10000);
    form->LogFlush();
    // The log file still receives everything.
    const QByteArray content = readFile(QString::fromStdString(form->logFile.path()));
    // The file is not trimmed: all 12000 characters are there.
    EXPECT_TRUE(content.contains(QByteArray(12000, 'a')));
    EXPECT_TRUE(content.endsWith("tail\r\n"));

    for (int i = 0; i < 10; ++i)
        form->Append(form->ui.RichEditDebug, chunk);
    // Ten chunks make 40000 characters; the debug view keeps 30000.
    EXPECT_EQ(form->ui.RichEditDebug->toPlainText().size(), 30000);
}

TEST_F(AppTest, AppendWithoutLogLeavesTheFileAlone) {
    auto form = makeForm({QStringLiteral("LOGFILE")});
    // Append shows the text in the view only, while AppendWithLog above also writes it to the
    // file.
    form->Append(form->ui.RichEditManualAnswer, "{'c 67 34'0dh 0ah}\n");
    form->LogFlush();
    EXPECT_EQ(form->ui.RichEditManualAnswer->toPlainText(), QLatin1String("{'c 67 34'0dh 0ah}\n"));
    EXPECT_FALSE(readFile(QString::fromStdString(form->logFile.path())).contains("c 67 34"));
}

TEST_F(AppTest, LogFilesGoToTheStateFolderMadeWhenMissing) {
    const QString state = QDir(dir.path()).filePath(QStringLiteral("fresh/state"));
    // The state folder and its subfolders do not exist yet; opening the log has to create the
    // whole path.
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    auto form = makeForm({QStringLiteral("LOGFILE")});
    ASSERT_TRUE(form->logFile.isOpen());
    const QFileInfo log(QString::fromStdString(form->logFile.path()));
    EXPECT_EQ(log.absolutePath(), state + QStringLiteral("/tarvo-programmer/logs"));
    EXPECT_FALSE(log.fileName().contains(QLatin1Char('\'')) || log.fileName().contains(QLatin1Char(' ')));
    // Nothing in the working folder.
    EXPECT_TRUE(filesStartingWith(QStringLiteral("logfile_")).isEmpty());
}

TEST_F(AppTest, FileMenuEntryWritesALogInEveryEdition) {
    auto form = makeForm();
    ASSERT_NE(form->WriteLogAction, nullptr);
    // The menu entry exists without the LOGFILE argument, and starting without it creates no log
    // file.
    EXPECT_TRUE(form->ui.Datei->actions().contains(form->WriteLogAction));
    EXPECT_FALSE(form->WriteLogAction->isChecked());
    EXPECT_TRUE(logFiles().isEmpty());

    // Triggering the entry toggles the log and keeps the check box and the debug view in step with
    // it.
    form->WriteLogAction->trigger();
    EXPECT_TRUE(form->logFile.isOpen());
    EXPECT_EQ(logFiles().size(), 1);
    EXPECT_TRUE(form->WriteLogAction->isChecked());
    EXPECT_TRUE(form->ui.CheckBoxLogfile->isChecked());
    EXPECT_FALSE(form->ui.RichEditDebug->isHidden());

    form->WriteLogAction->trigger();
    EXPECT_FALSE(form->logFile.isOpen());
    EXPECT_FALSE(form->ui.CheckBoxLogfile->isChecked());
    EXPECT_TRUE(form->ui.RichEditDebug->isHidden());

    // "Open log folder" hands the folder to the desktop, or says where it is.
    QUrl opened;
    // Returning false stands for a desktop that takes nothing. The status bar then gives the
    // folder's path instead.
    form->openHelp = [&](const QUrl& url) {
        opened = url;
        return false;
    };
    form->OpenLogFolderAction->trigger();
    EXPECT_EQ(opened, QUrl::fromLocalFile(logFolderPath()));
    EXPECT_TRUE(form->ui.EditStatusBar->text().contains(logFolderPath()));
}

TEST_F(AppTest, LogFileThatCannotBeMadeIsSaidInRedAndTheBoxStaysClear) {
    // Below a file no folder can be made, not even by root.
    qputenv("XDG_STATE_HOME", "/dev/null/state");
    auto form = makeForm({QStringLiteral("LOGFILE")}, /*withLanguages=*/false);
    EXPECT_FALSE(form->logFile.isOpen());
    EXPECT_FALSE(form->ui.CheckBoxLogfile->isChecked());
    EXPECT_FALSE(form->WriteLogAction->isChecked());
    // The trace is still shown in the window.
    EXPECT_FALSE(form->ui.RichEditDebug->isHidden());
    form->debugLog("still works\n");
    EXPECT_TRUE(form->ui.RichEditDebug->toPlainText().contains(QLatin1String("still works")));

    // The note outlives the port message of the show (the language note,
    // which is missing here too, keeps its place as before).
    writeFile(QStringLiteral("languages.xml"), kTestLanguages);
    auto second = makeForm({QStringLiteral("LOGFILE")});
    FakeSysfs sysfs(TtyList{{"ttyUSB0", "cp210x"}});
    second->sysfsRoot = sysfs.root();
    second->show();
    EXPECT_TRUE(second->ui.EditStatusBar->text().startsWith(QLatin1String("Log file cannot be created: /dev/null/state/")))
        << second->ui.EditStatusBar->text().toStdString();
    EXPECT_EQ(second->statusColour(), StatusColour::Red);
    second->close();
    form->FormClose();
}
