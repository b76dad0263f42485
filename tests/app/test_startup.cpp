// Start-up: command line, construction, language note, show handler, the
// language menu and the close handler.
#include "AppFixture.h"
#include "TestWait.h"

#include "app/Application.h"
#include "app/CommandLine.h"
#include "connection/Connection.h"

#include <QMenu>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <thread>

// Each row gives the words and the variant, log switch, view, language and checked menu item they
// must yield; words that are no switch, or only contain one, leave the defaults in place.
TEST(CommandLine, SwitchesAreWholeWordsInAnyCaseAndLaterOnesWin) {
    const struct {
        QStringList args;
        const char* variant;
        bool logfile;
        bool lumo;
        const char* language;
        const char* checkedItem;
    } cases[] = {
        {{}, "Quillon LUMO", false, true, "DE", "Deutsch1"},
        {{"en", "advanced"}, "Quillon LUMO", false, false, "EN", "Englisch1"},
        {{"EN", "DE"}, "Quillon LUMO", false, true, "DE", "Englisch1"}, // DE changes no menu item
        {{"test"}, "test", false, true, "DE", "Deutsch1"},
        {{"Test", "LogFile"}, "Test", true, true, "DE", "Deutsch1"},
        {{"ru", "sp", "f"}, "Quillon LUMO", false, true, "F", "Franzsisch1"},
        {{"i"}, "Quillon LUMO", false, true, "I", "Italienisch1"},
        {{"ENGLISH", "TESTS", "XEN", "ADVANCEDX", ""}, "Quillon LUMO", false, true, "DE", "Deutsch1"},
    };
    // Every case is parsed on its own, so no row depends on an earlier one.
    for (const auto& c : cases) {
        const TCommandLine cl = EvaluateCommandLine(c.args);
        const std::string args = c.args.join(' ').toStdString();
        EXPECT_EQ(cl.variantName, QLatin1String(c.variant)) << args;
        EXPECT_EQ(cl.logfileSwitch, c.logfile) << args;
        EXPECT_EQ(cl.lumoView, c.lumo) << args;
        EXPECT_EQ(cl.languageCode, QLatin1String(c.language)) << args;
        EXPECT_EQ(cl.checkedLanguageItem, QLatin1String(c.checkedItem)) << args;
        EXPECT_TRUE(cl.error.isEmpty()) << args;
    }
    // A word that begins with "-" and is no option is an error in every
    // mode, also for the window: never a switch or a file quietly dropped.
    for (const char* word : {"-EN", "--advanced", "-", "--tempalte", "-v"}) {
        // A valid EN comes first, so the error must not depend on the word being the only one.
        const TCommandLine cl = EvaluateCommandLine({QStringLiteral("EN"), QLatin1String(word)});
        // The message carries the offending word exactly as it was given.
        EXPECT_EQ(cl.error, QStringLiteral("unknown option %1").arg(QLatin1String(word))) << word;
    }
}

// The port is taken in both the spaced and the "=" form, while an empty or missing value is an
// error; help and version are flagged even after other words.
TEST(CommandLine, PortHelpAndVersionOptions) {
    EXPECT_EQ(EvaluateCommandLine({"--port", "/dev/pts/7", "EN"}).port, QLatin1String("/dev/pts/7"));
    EXPECT_EQ(EvaluateCommandLine({"--port=/dev/ttyUSB3"}).port, QLatin1String("/dev/ttyUSB3"));
    EXPECT_EQ(EvaluateCommandLine({"--port", "/dev/pts/7", "EN"}).languageCode, QLatin1String("EN"));
    EXPECT_FALSE(EvaluateCommandLine({"--port"}).error.isEmpty());
    EXPECT_FALSE(EvaluateCommandLine({"--port="}).error.isEmpty());
    EXPECT_TRUE(EvaluateCommandLine({"--help"}).help);
    EXPECT_TRUE(EvaluateCommandLine({"LOGFILE", "--version"}).version);
    EXPECT_TRUE(CommandLineUsage().contains(QLatin1String("--port PATH")));
}

// With no arguments the form comes up German, in the Lumo view, at high baud, idle, with no log
// file.
TEST_F(AppTest, ConstructionWithoutArguments) {
    auto form = makeForm();
    EXPECT_EQ(form->languageCode, QLatin1String("DE"));
    EXPECT_EQ(form->variantName, QLatin1String("Quillon LUMO"));
    EXPECT_TRUE(form->lumoView);
    EXPECT_TRUE(form->highBaud);
    EXPECT_TRUE(form->ui.Deutsch1->isChecked());
    EXPECT_EQ(form->connection->state(), Conn::Idle);
    EXPECT_EQ(form->windowTitle(), QLatin1String("Tarvo Programmierer"));
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("Bereit"));
    EXPECT_EQ(form->statusColour(), StatusColour::White);
    EXPECT_EQ(form->ui.Revision->text(), QLatin1String("Quillon LUMO Version 3.0  "));
    EXPECT_EQ(form->ui.PageControlMain->currentWidget(), form->ui.TabSheetPC_COM);
    EXPECT_FALSE(form->ui.SpeedButtonStart->isEnabled());
    EXPECT_TRUE(form->ui.ComboBoxComPort->isEnabled());
    // Zero here means languages.xml was read without error.
    EXPECT_EQ(form->xmlErrorCode, 0);
    EXPECT_FALSE(form->logFile.isOpen());
    // No LOGFILE switch, so no log file is created.
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(AppTest, EnglishAndAdvancedGiveEnglishTextsAndTheFullView) {
    auto form = makeForm({QStringLiteral("en"), QStringLiteral("advanced")});
    EXPECT_EQ(form->languageCode, QLatin1String("EN"));
    EXPECT_TRUE(form->ui.Englisch1->isChecked());
    EXPECT_FALSE(form->ui.Deutsch1->isChecked());
    EXPECT_FALSE(form->lumoView);
    EXPECT_EQ(form->windowTitle(), QLatin1String("Tarvo Programmer"));
    EXPECT_EQ(form->ui.Englisch1->text(), QLatin1String("English"));
    // The caption of the Start button as loaded is kept for the end of a connection.
    EXPECT_EQ(form->startCaption, QLatin1String("Connect"));
    EXPECT_EQ(form->ui.SpeedButtonStart->text(), QLatin1String("Connect"));
}

// EN checks the English menu item, and the later DE only changes the language in use.
TEST_F(AppTest, LaterLanguageSwitchWinsButTheMenuKeepsItsItem) {
    auto form = makeForm({QStringLiteral("EN"), QStringLiteral("DE")});
    EXPECT_EQ(form->languageCode, QLatin1String("DE"));
    EXPECT_TRUE(form->ui.Englisch1->isChecked());
    EXPECT_EQ(form->windowTitle(), QLatin1String("Tarvo Programmierer"));
}

TEST_F(AppTest, MissingLanguageFileLeavesDesignerTextsAndShowsTheRedNote) {
    // Without languages.xml the load fails with code 10; designer texts stay, so the menu texts
    // are empty while the button keeps its designer caption.
    auto form = makeForm({QStringLiteral("LOGFILE")}, /*withLanguages=*/false);
    EXPECT_EQ(form->xmlErrorCode, 10);
    // The note begins with a space and is also written to the debug pane.
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String(" NOTE: languages.xml: Error: File not found"));
    EXPECT_EQ(form->statusColour(), StatusColour::Red);
    EXPECT_EQ(form->ui.ButtonTagRes->text(), QLatin1String("Restart device"));
    EXPECT_TRUE(form->ui.Datei->title().isEmpty());
    EXPECT_TRUE(form->ui.Beenden->text().isEmpty());
    EXPECT_TRUE(form->ui.RichEditDebug->toPlainText().contains(
        QLatin1String("NOTE: languages.xml: Error: File not found\n")));
    // The port messages leave the note alone.
    form->PortListAndChoice();
    // Filling the port list must not overwrite the red note in the status bar.
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String(" NOTE: languages.xml: Error: File not found"));
}

// Code -1 in the table means any non-zero code; the UTF-16 case is 23 characters, 46 bytes, after
// its byte order mark and must load with code 0.
TEST_F(AppTest, FaultyLanguageFilesNeverStopTheStart) {
    const struct {
        QByteArray content;
        int code;
    } cases[] = {
        {"", 3},
        {"<?xml version=\"1.0\"?><other><language name=\"DE\"/></other>", 11},
        {"<languages><language name=\"DE\"><labelTitel>x</labelTitel></languages>", -1}, // mismatched end tag
        {QByteArray("<languages><language name=\"DE\"><labelTitel>Tarvo", 40), -1},      // truncated
        {QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(u"<languages></languages>"), 46),
         0}, // UTF-16 with BOM
    };
    for (const auto& c : cases) {
        // Each case overwrites languages.xml before a fresh form reads it.
        writeFile(QStringLiteral("languages.xml"), c.content);
        auto form = makeForm({}, /*withLanguages=*/false);
        if (c.code >= 0)
            EXPECT_EQ(form->xmlErrorCode, c.code) << c.content.toStdString();
        else
            EXPECT_NE(form->xmlErrorCode, 0) << c.content.toStdString();
        // The status is red exactly when loading failed, and white when it succeeded.
        EXPECT_EQ(form->statusColour(), form->xmlErrorCode ? StatusColour::Red : StatusColour::White);
    }
}

// Choosing a language reloads the texts and resets the stored serial number to 0.
TEST_F(AppTest, LanguageMenuLoadsTheLanguageAndForgetsTheDevice) {
    auto form = makeForm();
    form->deviceSerialNumber = 1234567;
    form->LanguageMenuClick(form->ui.Englisch1);
    EXPECT_EQ(form->languageCode, QLatin1String("EN"));
    EXPECT_TRUE(form->ui.Englisch1->isChecked());
    EXPECT_FALSE(form->ui.Deutsch1->isChecked());
    EXPECT_EQ(form->deviceSerialNumber, 0);
    EXPECT_EQ(form->windowTitle(), QLatin1String("Tarvo Programmer"));
    // The copied Lumo captions follow only at the next view setup.
    EXPECT_EQ(form->ui.LabelPhraseLumo->text(), QLatin1String("Sprache"));
    // ViewSetup copies the Lumo captions again, now from the English texts.
    form->ViewSetup();
    EXPECT_EQ(form->ui.LabelPhraseLumo->text(), QLatin1String("Phrase"));
    // A failing load from the menu records the error without a note.
    QFile::remove(QStringLiteral("languages.xml"));
    // languages.xml was removed, so this load fails with code 10.
    form->LanguageMenuClick(form->ui.Deutsch1);
    EXPECT_EQ(form->xmlErrorCode, 10);
    // The status keeps the English "Ready" from before, because a load from the menu puts no note
    // there.
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("Ready"));
}

TEST_F(AppTest, ShowHandlerByEdition) {
    const struct {
        QStringList args;
        const char* edition; // set after construction, as the identification does; "" keeps it
        bool trivaneTab;
        bool beaconEnabled;
        bool testLoopShown;
    } cases[] = {
        {{"ADVANCED"}, "", false, true, false},        {{"ADVANCED", "test"}, "", false, true, true},
        {{"ADVANCED"}, "TRIVANE", true, false, false}, {{"ADVANCED"}, "Merida", true, false, false},
        {{"ADVANCED"}, "ZEPRA", true, false, false},
    };
    // An empty tree, so the port fill inside FormShow finds nothing.
    FakeSysfs sysfs(TtyList{});
    for (const auto& c : cases) {
        auto form = makeForm(c.args);
        form->sysfsRoot = sysfs.root();
        // An empty edition keeps the variant name that the command line gave.
        if (*c.edition)
            form->variantName = QString::fromLatin1(c.edition);
        // Checked before FormShow; the Trivane editions must then leave GroupBoxTV enabled.
        form->ui.CheckBoxTVProtokoll->setChecked(true);
        form->FormShow();
        const std::string label = c.args.join(' ').toStdString() + " " + c.edition;
        EXPECT_EQ(form->tabShown(form->ui.TabSheetTrivane), c.trivaneTab) << label;
        // (The check box sits on a page that is itself disabled.)
        EXPECT_EQ(form->ui.CheckBoxBeacon->isEnabledTo(form->ui.TabSheetConfiguration_2), c.beaconEnabled)
            << label;
        // Only the "test" variant shows the test loop button, and the button stays disabled.
        EXPECT_EQ(!form->ui.ButtonTestLoop->isHidden(), c.testLoopShown) << label;
        if (c.testLoopShown) {
            EXPECT_FALSE(form->ui.ButtonTestLoop->isEnabled()) << label;
        }
        // In the advanced view every edition gets a disabled PC number group, a hidden
        // configuration page and the BRONDA page.
        EXPECT_FALSE(form->ui.GroupBoxPCNummer->isEnabled()) << label;
        EXPECT_FALSE(form->tabShown(form->ui.TabSheetConfiguration_2)) << label;
        EXPECT_TRUE(form->tabShown(form->ui.TabSheetBRONDA)) << label;
        if (c.trivaneTab) {
            EXPECT_TRUE(form->ui.GroupBoxTV->isEnabled()) << label;
        }
    }
}

// In the Lumo view even the test switch leaves the loop button hidden and the PC number group
// enabled; FormShow still fills the port list.
TEST_F(AppTest, ShowHandlerInTheLumoViewOnlyFillsThePortList) {
    FakeSysfs sysfs(TtyList{{"ttyUSB0", "cp210x"}});
    auto form = makeForm({QStringLiteral("test")});
    form->sysfsRoot = sysfs.root();
    form->FormShow();
    EXPECT_TRUE(form->ui.ButtonTestLoop->isHidden());
    EXPECT_TRUE(form->ui.GroupBoxPCNummer->isEnabled());
    EXPECT_EQ(form->ui.ComboBoxComPort->currentText(), QLatin1String("ttyUSB0(cp210x0)"));
}

TEST_F(AppTest, ClosingWhileReadySendsTheDisconnectAndWaits) {
    auto form = makeForm({QStringLiteral("LOGFILE"), QStringLiteral("EN")});
    form->ui.SpeedButtonStart->setChecked(true);
    // Ready with Start checked is the state in which closing sends a disconnect.
    form->connection->setState(Conn::Ready);
    // The LOGFILE switch created one log file, and its path is kept so the file can be read after
    // closing.
    const QString log = logFiles().value(0);
    ASSERT_FALSE(log.isEmpty());

    form->ui.Beenden->trigger(); // closes the window, which runs the close handler

    // Without a port the disconnect request is logged as sent without a
    // connection ("NIX!"), the state and status are those of the request.
    EXPECT_EQ(form->connection->state(), Conn::Closing);
    // Function 999 is the outstanding disconnect request.
    EXPECT_EQ(form->connection->outstanding().function, 999);
    EXPECT_EQ(form->ui.EditStatusBar->text(), QLatin1String("Disconnecting"));
    EXPECT_EQ(form->statusColour(), StatusColour::Yellow);
    EXPECT_EQ(sleeper.totalMs.load(), 6200u); // 5000 for the answer, 200, 1000
    EXPECT_FALSE(form->logFile.isOpen());
    const QString written = readFile(log);
    EXPECT_TRUE(written.contains(QLatin1String(">: NIX!")));
    // The log ends with the close handler's line, so closing went through the handler.
    EXPECT_TRUE(written.endsWith("closed by user (ButtonCloseClick)!\r\r\n"));
}

TEST_F(AppTest, ClosingWithoutConnectionOnlyClosesTheLogFile) {
    auto form = makeForm({QStringLiteral("LOGFILE")});
    form->FormClose();
    // Without a connection no request is made.
    EXPECT_EQ(form->connection->outstanding().function, 0);
    EXPECT_EQ(sleeper.calls.load(), 2u);
    // Two waits adding up to 1200 ms: the previous test's total without its 5000 ms wait for the
    // answer.
    EXPECT_EQ(sleeper.totalMs.load(), 1200u);
    EXPECT_FALSE(form->logFile.isOpen());
}

namespace {
// An object whose event handler throws what it is given.
class Thrower : public QObject {
public:
    // Set for each case to the throw that is tested.
    std::function<void()> doThrow;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            doThrow();
        // Reached only when doThrow returned without throwing.
        return QObject::event(e);
    }
};
} // namespace

// The application catches an exception thrown in a handler, stores its message in failure and ends
// exec with 0; a thrown value with no message stores an empty text.
TEST_F(AppTest, ExceptionFromAnEventHandlerEndsTheLoopWithItsMessage) {
    TApplication* app = testApplication();
    const struct {
        std::function<void()> doThrow;
        const char* message;
    } cases[] = {
        {[] { throw std::runtime_error("port vanished"); }, "port vanished"},
        {[] { throw 42; }, ""},
    };
    for (const auto& c : cases) {
        // Cleared so a failure from the previous case is not read as this one's.
        app->failure.reset();
        Thrower thrower;
        thrower.doThrow = c.doThrow;
        // Posted, not sent, so the throw happens inside the loop run by exec.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTimer guard; // never hang
        guard.setSingleShot(true);
        // The guard ends the loop with 1, so a return of 0 shows the exception ended it.
        QObject::connect(&guard, &QTimer::timeout, app, [app] { app->exit(1); });
        guard.start(testwait::limitMs());
        EXPECT_EQ(app->exec(), 0);
        ASSERT_TRUE(app->failure.has_value());
        EXPECT_EQ(*app->failure, QLatin1String(c.message));
    }
    // Cleared so later tests do not see the last failure.
    app->failure.reset();
}

TEST_F(AppTest, TerminationSignalClosesTheWindowThroughItsCloseHandler) {
    auto form = makeForm({QStringLiteral("LOGFILE")});
    const QString log = logFiles().value(0);
    form->show();
    // The callback is the only path to closing, so a closed window proves the signal reached it.
    InstallQuitSignals([&form] { form->close(); });
    std::raise(SIGTERM);
    // The signal reaches the loop through a notifier: run it until the window closed.
    const auto deadline = testwait::deadline();
    while (form->isVisible() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(readFile(log).endsWith("closed by user (ButtonCloseClick)!\r\r\n"));
    // Default handling comes back so the installed handler does not reach later tests.
    signal(SIGTERM, SIG_DFL);
}
