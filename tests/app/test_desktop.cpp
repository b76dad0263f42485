// Help inside the program, Qt's own texts and the program's messages in the
// window's language, and a quiet start.
#include "AppFixture.h"

#include "app/HelpWindow.h"
#include "config/ConfigFiles.h"

#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

// The shipped language file (all six languages, every program text).
QByteArray shippedLanguages() {
    // The path is built from the TARVO_SOURCE_DIR environment variable. When that file cannot be
    // opened the result is an empty array, which ProgramMessagesComeFromTheLanguageFile stops on
    // with its ASSERT.
    QFile f(qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/data/languages.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything written to standard error while `run` runs.
std::string standardErrorOf(const std::function<void()>& run) {
    // Flushing before the swap keeps output buffered from earlier in the test on the real standard
    // error, out of the capture.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    // This copy of descriptor 2 is what lets standard error be put back after `run`.
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    run();
    // The second flush moves what `run` left in stdio's buffer into the temporary file before
    // descriptor 2 is restored; without it that text would reach the terminal later instead.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Reading starts from the beginning of the temporary file and goes 512 bytes at a time until
    // fread returns 0.
    std::rewind(capture);
    std::string text;
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, capture)) > 0;)
        text.append(buf, n);
    // std::tmpfile's file is deleted when it is closed.
    std::fclose(capture);
    return text;
}

} // namespace

// English and an unknown code such as XX both give help.html. The other codes are matched as the
// table writes them, including the lowercase "i".
TEST(HelpPages, FileNamePerLanguage) {
    const struct {
        const char* code;
        const char* file;
    } cases[] = {{"DE", "help_de.html"}, {"EN", "help.html"},    {"RU", "help_ru.html"}, {"SP", "help_es.html"},
                 {"F", "help_fr.html"},  {"i", "help_it.html"}, {"XX", "help.html"}};
    for (const auto& c : cases)
        EXPECT_EQ(helpFileName(QLatin1String(c.code)), QLatin1String(c.file)) << c.code;
}

TEST_F(AppTest, HelpIsShownInsideTheProgramInTheWindowsLanguage) {
    writeFile(QStringLiteral("help.html"), "<html><body><h1>Manual</h1></body></html>");
    writeFile(QStringLiteral("help_de.html"), "<html><body><h1>Handbuch</h1></body></html>");
    auto form = makeForm();
    QList<QUrl> opened;
    bool desktopTakesIt = true;
    // This replaces the desktop hand-off so that no outside program starts. It records each URL
    // and answers with `desktopTakesIt`, which decides whether the hand-off counts as done.
    form->openHelp = [&](const QUrl& url) {
        opened << url;
        return desktopTakesIt;
    };
    form->ui.Hilfe->trigger();
    ASSERT_NE(form->helpWindow, nullptr);
    EXPECT_TRUE(form->helpWindow->isVisible());
    // The page is looked up in the fixture's folder, where writeFile put both pages. The form
    // starts in German, so help_de.html is chosen.
    EXPECT_EQ(form->helpWindow->page(), QDir(dir.path()).filePath(QStringLiteral("help_de.html")));
    EXPECT_TRUE(form->helpWindow->browser()->toPlainText().contains(QLatin1String("Handbuch")));
    EXPECT_TRUE(opened.isEmpty()); // no browser needed

    // "Open in browser" hands the same page to the desktop; where none takes
    // it the window says so.
    form->helpWindow->openInBrowserButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(form->helpWindow->page())});
    EXPECT_TRUE(form->helpWindow->note()->isHidden());
    // A refused hand-off is what makes the note visible.
    desktopTakesIt = false;
    form->helpWindow->openInBrowserButton()->click();
    EXPECT_FALSE(form->helpWindow->note()->isHidden());

    // English, and a language without its own page, show the English one.
    for (QAction* item : {form->ui.Englisch1, form->ui.Russisch1}) {
        // No help_ru.html was written, so after Russian is chosen the page falls back to
        // help.html, as it does for English.
        item->trigger();
        form->ui.Hilfe->trigger();
        EXPECT_EQ(form->helpWindow->page(), QDir(dir.path()).filePath(QStringLiteral("help.html")));
        EXPECT_TRUE(form->helpWindow->browser()->toPlainText().contains(QLatin1String("Manual")));
    }
    form->helpWindow->close();
}

TEST_F(AppTest, QtsOwnTextsFollowTheWindowsLanguage) {
    // Without Qt's German catalogue the expected translations cannot appear, so the test is
    // skipped rather than failed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's translations (package qt6-translations-l10n) are not installed";
    auto form = makeForm();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QLatin1String("Suchen in:"));
    EXPECT_EQ(QLocale().language(), QLocale::German);
    form->ui.Englisch1->trigger();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QLatin1String("Look in:"));
    form->ui.Franzsisch1->trigger();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QLatin1String("Voir dans :"));
    // This switches back to German, leaving the process-wide language as the test found it.
    form->ui.Deutsch1->trigger();
}

TEST_F(AppTest, ProgramMessagesComeFromTheLanguageFile) {
    const QByteArray languages = shippedLanguages();
    ASSERT_FALSE(languages.isEmpty());
    writeFile(QStringLiteral("languages.xml"), languages);
    // false keeps makeForm from supplying its own language file, so the shipped one written just
    // above is read.
    auto form = makeForm({}, /*withLanguages=*/false);
    auto* files = form->findChild<CConfigFiles*>();
    // The "missing" folder does not exist, so saveTo fails. The status bar then shows the German
    // text from the language file, while the debug log keeps the English line.
    EXPECT_FALSE(files->saveTo(QDir(dir.path()).filePath(QStringLiteral("missing/config.xml"))));
    EXPECT_EQ(form->ui.EditStatusBar->text(),
              QLatin1String(" HINWEIS: Konfigurationsdatei: die Datei kann nicht angelegt werden"));
    // The log keeps its line format.
    EXPECT_TRUE(form->ui.RichEditDebug->toPlainText().contains(
        QLatin1String("NOTE: config file: Error: unable to open file for writing")));
    EXPECT_EQ(form->WriteLogAction->text(), QLatin1String("Logdatei schreiben"));
    form->ui.Spanisch1->trigger();
    EXPECT_EQ(form->WriteLogAction->text(), QLatin1String("Escribir archivo de registro"));
}

TEST_F(AppTest, AGoodStartPrintsNothing) {
    writeFile(QStringLiteral("languages.xml"), shippedLanguages());
    std::unique_ptr<TFormMain> form;
    // The form is made inside the lambda so that everything printed during start-up is captured.
    // xmlErrorCode 0 confirms that the language file was read without fault.
    EXPECT_EQ(standardErrorOf([&] { form = makeForm({}, /*withLanguages=*/false); }), "");
    EXPECT_EQ(form->xmlErrorCode, 0);
    // A fault is still reported there.
    QFile::remove(QStringLiteral("languages.xml"));
    // Choosing a language reads languages.xml again. With the file removed, the error goes to
    // standard error.
    EXPECT_EQ(standardErrorOf([&] { form->ui.Englisch1->trigger(); }), "languages.xml: Error: File not found\n");
}
