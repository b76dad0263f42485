// TFormMain: loading a language, the language menu, the help item and the
// start state with its note about a faulty language file.
#include "app/LanguageWidgets.h"
#include "app/UnitMain.h"
#include "app/HelpWindow.h"

#include <QUrl>

#include <cstdio>

void TFormMain::LoadLanguage(const QString& code) {
    // 1. Parse; the result text goes to the debug output.
    LanguageFile file;
    const int result = file.load(findLanguageFile());
    const QString resultText = xmlResultText(result);
    // The debug output hears of a fault only: a good start prints nothing.
    if (result != XmlResult::NoError)
        std::fprintf(stderr, "languages.xml: %s\n", resultText.toLocal8Bit().constData());
    xmlErrorCode = result;
    if (result != 0)
        xmlErrorText = resultText;

    // 2. The block of the language (empty when missing or not parsed).
    const LanguageBlock block = file.block(code);
    languageBlock = block;

    // 3. Captions, texts and hints of the controls.
    applyLanguageBlock(this, block);

    // 4.
    tagTabCaption = ui.PageControlMain->tabText(ui.PageControlMain->indexOf(ui.TabSheetTAG));
    startCaption = ui.SpeedButtonStart->text();

    // 5. The fixed texts.
    fillTextTable(block, texts);

    // 6., 7. Title and menus.
    setWindowTitle(text(TextKey::labelTitel));
    ui.Datei->setTitle(text(TextKey::labelDatei));
    ui.TemplateLaden->setText(text(TextKey::labelDatei1));
    ui.KonfigLaden->setText(text(TextKey::labelDatei2));
    ui.Speichernunter->setText(text(TextKey::labelDatei3));
    ui.Beenden->setText(text(TextKey::labelDatei4));
    ui.Sprache->setTitle(text(TextKey::labelSprache));
    ui.Deutsch1->setText(text(TextKey::labelSprache1));
    ui.Englisch1->setText(text(TextKey::labelSprache2));
    ui.Russisch1->setText(text(TextKey::labelSprache3));
    ui.Spanisch1->setText(text(TextKey::labelSprache4));
    ui.Franzsisch1->setText(text(TextKey::labelSprache5));
    ui.Italienisch1->setText(text(TextKey::labelSprache6));
    ui.Hilfe->setText(text(TextKey::labelHilfe));
    ui.About->setTitle(text(TextKey::labelAbout));

    // 8. Tab caption of the DTMF editions.
    const QString edition = variantName.toUpper();
    const int trivane = ui.PageControlMain->indexOf(ui.TabSheetTrivane);
    if (edition == QLatin1String("MERIDA"))
        ui.PageControlMain->setTabText(trivane, text(TextKey::labelMerida));
    else if (edition == QLatin1String("ZEPRA"))
        ui.PageControlMain->setTabText(trivane, text(TextKey::labelZEPRA));

    // 9., 10.
    ui.EditStatusBar->setText(text(TextKey::labelStatus1));
    deviceSerialNumber = 0;

    // 11., 12.
    ui.Revision->setText(variantName + ' ' + text(TextKey::labelVersion) + QStringLiteral(" 3.0  "));
    ui.homepage1->setText(text(TextKey::labelHomepage));
    ui.URL1->setText(text(TextKey::labelURL1));
    ui.URL2->setText(text(TextKey::labelURL2));
    // The File menu's own entries and Qt's texts follow the language.
    retranslateDesktop();
}

void TFormMain::LanguageMenuClick(QAction* item) {
    static const struct {
        const char* item;
        const char* code;
    } kItems[] = {{"Deutsch1", "DE"},  {"Englisch1", "EN"},  {"Russisch1", "RU"},
                  {"Spanisch1", "SP"}, {"Franzsisch1", "F"}, {"Italienisch1", "I"}};
    for (const auto& entry : kItems) {
        if (item->objectName() == QLatin1String(entry.item)) {
            item->setChecked(true);
            languageCode = QLatin1String(entry.code);
            settings->setLanguage(languageCode);
            settings->sync();
            LoadLanguage(languageCode);
            return;
        }
    }
}

void TFormMain::HilfeClick() {
    // Shown inside the program, so help works where no browser is registered.
    if (!helpWindow) {
        helpWindow = new THelpWindow(this);
        helpWindow->openExternally = [this](const QUrl& url) { return openHelp && openHelp(url); };
    }
    helpWindow->browserMissingNote =
        programText("txtHelpNoBrowser", "No web browser is registered with the desktop; the help stays readable here.");
    helpWindow->showPage(languageCode, programText("txtHelpTitle", "Tarvo Programmer - Help"),
                         programText("txtHelpOpenInBrowser", "Open in browser"), programText("txtHelpClose", "Close"),
                         programText("txtHelpMissing", "The help page was not found: the installation is incomplete."));
}

void TFormMain::StartStateWithNote() {
    if (xmlErrorCode != 0) {
        setStatus(QStringLiteral(" NOTE: languages.xml: ") + xmlErrorText, StatusColour::Red);
        debugLog(LogLine::languageNote(xmlErrorText.toLocal8Bit().toStdString()));
    }
    ui.PageControlMain->setCurrentWidget(ui.TabSheetPC_COM);
    ui.ComboBoxComPort->setEnabled(true);
    ui.SpeedButtonStart->setEnabled(false);
    ui.ButtonCOMRefresh->setEnabled(true);
    ui.ButtonNext->setEnabled(true);
    ui.ButtonPrev->setEnabled(true);
    ui.RichEditManualAnswer->clear();
    if (xmlErrorCode == 0)
        setStatusColour(StatusColour::White);
}

QString TFormMain::programText(const char* key, const char* fallback) const {
    if (const LanguageEntry* entry = languageBlock.find(QString::fromLatin1(key));
        entry != nullptr && !entry->pieces.isEmpty())
        return entry->pieces.join(QLatin1Char('\n'));
    return QString::fromUtf8(fallback);
}
