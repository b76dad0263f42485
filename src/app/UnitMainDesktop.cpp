// TFormMain as a desktop program: what it remembers between starts (language,
// view, port, folders, recent files, console history, window place), the
// File menu's log and recent-file entries, Qt's own texts in the window's
// language, and files handed over by the desktop.
#include "app/CommandHistory.h"
#include "app/UnitMain.h"
#include "app/CommandLine.h"
#include "config/ConfigFiles.h"
#include "app/HistoryDialog.h"
#include "app/ProductionDialog.h"
#include "config/ConfigDocument.h"
#include "history/UnitHistory.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

namespace {

// The language codes of the window with their menu items and Qt's locale.
struct LanguageCode {
    const char* code;
    const char* item;
    const char* locale;
};
constexpr LanguageCode kLanguageCodes[] = {
    {"DE", "Deutsch1", "de_DE"},  {"EN", "Englisch1", "en_GB"}, {"RU", "Russisch1", "ru_RU"},
    {"SP", "Spanisch1", "es_ES"}, {"F", "Franzsisch1", "fr_FR"}, {"I", "Italienisch1", "it_IT"},
};

const LanguageCode* languageCodeOf(const QString& code) {
    for (const LanguageCode& entry : kLanguageCodes) {
        if (code.compare(QLatin1String(entry.code), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

bool isConfigurationFile(const QString& path) {
    return config::readDocumentFile(path.toLocal8Bit().toStdString()).status == config::ReadStatus::Ok;
}

} // namespace

QAction* TFormMain::languageItem(const QString& code) const {
    const LanguageCode* entry = languageCodeOf(code);
    return entry ? findChild<QAction*>(QLatin1String(entry->item)) : nullptr;
}

// ------------------------------------------------------------------ construction

void TFormMain::applyStoredChoices(const TCommandLine& cl) {
    if (!cl.languageGiven) {
        if (QAction* item = languageItem(settings->language())) {
            languageCode = QLatin1String(languageCodeOf(settings->language())->code);
            item->setEnabled(true);
            item->setVisible(true);
            item->setChecked(true);
        }
    }
    if (!cl.viewGiven) {
        if (const std::optional<bool> lumo = settings->lumoView())
            lumoView = *lumo;
    }
    filesToLoad_ = cl.files;
}

void TFormMain::createDesktopMenus() {
    // File menu: ... Save as, Recent files, | Program several units, Unit
    // history, | Write log file, Open log folder, Open backups folder, | Quit.
    RecentFilesMenu = new QMenu(this);
    RecentFilesMenu->setObjectName(QStringLiteral("RecentFilesMenu"));
    WriteLogAction = new QAction(this);
    WriteLogAction->setObjectName(QStringLiteral("WriteLogAction"));
    WriteLogAction->setCheckable(true);
    OpenLogFolderAction = new QAction(this);
    OpenLogFolderAction->setObjectName(QStringLiteral("OpenLogFolderAction"));
    ProductionAction = new QAction(this);
    ProductionAction->setObjectName(QStringLiteral("ProductionAction"));
    HistoryAction = new QAction(this);
    HistoryAction->setObjectName(QStringLiteral("HistoryAction"));
    OpenBackupsFolderAction = new QAction(this);
    OpenBackupsFolderAction->setObjectName(QStringLiteral("OpenBackupsFolderAction"));
    ui.Datei->insertMenu(ui.Beenden, RecentFilesMenu);
    ui.Datei->insertSeparator(ui.Beenden);
    ui.Datei->insertAction(ui.Beenden, ProductionAction);
    ui.Datei->insertAction(ui.Beenden, HistoryAction);
    ui.Datei->insertSeparator(ui.Beenden);
    ui.Datei->insertAction(ui.Beenden, WriteLogAction);
    ui.Datei->insertAction(ui.Beenden, OpenLogFolderAction);
    ui.Datei->insertAction(ui.Beenden, OpenBackupsFolderAction);
    ui.Datei->insertSeparator(ui.Beenden);
    // The separator the window definition puts above Quit is now doubled.
    const QList<QAction*> items = ui.Datei->actions();
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (items[i]->isSeparator() && items[i - 1]->isSeparator()) {
            ui.Datei->removeAction(items[i]);
            break;
        }
    }
    connect(WriteLogAction, &QAction::triggered, this, [this](bool on) { WriteLogClick(on); });
    connect(OpenLogFolderAction, &QAction::triggered, this, [this] { OpenLogFolderClick(); });
    connect(ProductionAction, &QAction::triggered, this, [this] { ProductionClick(); });
    connect(HistoryAction, &QAction::triggered, this, [this] { HistoryClick(); });
    // The history is made by whoever starts the program, maybe after the
    // window: whether one is kept is looked at as the menu opens.
    connect(ui.Datei, &QMenu::aboutToShow, this, [this] {
        const bool kept = history::CUnitHistory::installed() != nullptr;
        HistoryAction->setEnabled(kept);
        const QString why = history::CUnitHistory::unavailable();
        HistoryAction->setToolTip(kept           ? QString()
                                  : why.isEmpty() ? programText("txtHistNone", "No history is kept.")
                                                  : programText("txtHistUnavailable", "No history is kept: %1").arg(why));
        HistoryAction->setStatusTip(HistoryAction->toolTip());
    });
    connect(OpenBackupsFolderAction, &QAction::triggered, this, [this] { OpenBackupsFolderClick(); });

    // The technician's own choices are remembered (switches are not).
    connect(ui.CheckBoxEasy, &QCheckBox::clicked, this, [this](bool full) {
        settings->setLumoView(!full);
        settings->sync();
    });
    connect(ui.SpeedButtonStart, &QAbstractButton::toggled, this, [this](bool down) {
        if (down && !ui.ComboBoxComPort->currentText().isEmpty())
            settings->setLastPort(ui.ComboBoxComPort->currentText());
    });
    for (TFileDialogSpec* dialog : {OpenDialogConfig, SaveDialogConfig}) {
        connect(dialog, &TFileDialogSpec::chosen, this, [this, dialog](const QString& path) {
            const QString folder = QFileInfo(path).absolutePath();
            if (dialog == SaveDialogConfig)
                settings->setSaveFolder(folder);
            else
                settings->setLoadFolder(folder);
            // The command runs after the dialog: remember the file once it is
            // a configuration file (saved, or loadable).
            QTimer::singleShot(0, this, [this, path] {
                if (isConfigurationFile(path))
                    rememberConfigFile(path);
            });
        });
    }
    SaveDialogConfig->setDirectory(settings->saveFolder());
    OpenDialogConfig->setDirectory(settings->loadFolder());
    rebuildRecentMenu();
}

void TFormMain::retranslateDesktop() {
    RecentFilesMenu->setTitle(programText("txtMenuRecentFiles", "Recent files"));
    WriteLogAction->setText(programText("txtMenuWriteLog", "Write log file"));
    OpenLogFolderAction->setText(programText("txtMenuOpenLogFolder", "Open log folder"));
    ProductionAction->setText(programText("txtMenuProduction", "Program several units…"));
    HistoryAction->setText(programText("txtMenuHistory", "Unit history…"));
    OpenBackupsFolderAction->setText(programText("txtMenuOpenBackupsFolder", "Open backups folder"));
    rebuildRecentMenu();
    // After the recent files: a production run keeps them off.
    if (productionDialog)
        productionDialog->retranslate();
    if (historyDialog)
        historyDialog->retranslate();
    loadQtTranslations(languageCode);
}

void TFormMain::loadQtTranslations(const QString& code) {
    const LanguageCode* entry = languageCodeOf(code);
    const QLocale locale(QLatin1String(entry ? entry->locale : "en_GB"));
    QLocale::setDefault(locale);
    setLocale(locale);
    auto* previous = findChild<QTranslator*>(QStringLiteral("QtTranslations"), Qt::FindDirectChildrenOnly);
    if (previous) {
        QCoreApplication::removeTranslator(previous);
        delete previous;
    }
    // English needs none; a missing catalogue (qt6-translations-l10n not
    // installed) leaves Qt's texts English.
    if (entry == nullptr || QLatin1String(entry->code) == QLatin1String("EN"))
        return;
    auto* translator = new QTranslator(this);
    translator->setObjectName(QStringLiteral("QtTranslations"));
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void TFormMain::restoreDesktop() {
    commandHistory->setEntries(settings->commandHistory());

    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const std::optional<TWindowPlace> place = settings->windowPlace();
    if (place && placeFitsScreens(place->frame, areas)) {
        setGeometry(place->frame);
        if (place->maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // First start, or the remembered place is off today's screens: the
    // window's size, at most the screen's room (less the window frame).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = this->size().boundedTo(area.size() - QSize(16, 48));
        resize(size.expandedTo(minimumSizeHint().boundedTo(area.size())));
        move(area.topLeft() + QPoint((area.width() - width()) / 2, qMax(0, (area.height() - height()) / 2 - 16)));
    }
}

void TFormMain::afterFirstShow() {
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The port message of the show has overwritten a log note of the start.
    if (!logNote_.isEmpty() && xmlErrorCode == 0)
        setStatus(logNote_, StatusColour::Red);
    // A history that cannot be kept (a newer program's, a folder that cannot
    // be written) is said once, where the technician looks.
    else if (xmlErrorCode == 0 && !history::CUnitHistory::installed() &&
             !history::CUnitHistory::unavailable().isEmpty())
        setStatus(programText("txtHistUnavailable", "No history is kept: %1").arg(history::CUnitHistory::unavailable()),
                  StatusColour::Red);
    if (!filesToLoad_.isEmpty()) {
        const QString file = QFileInfo(filesToLoad_.last()).absoluteFilePath();
        filesToLoad_.clear();
        openRecentFile(file);
    }
}

void TFormMain::rememberDesktop() {
    settings->setWindowPlace(TWindowPlace{normalGeometry(), isMaximized()});
    settings->setCommandHistory(commandHistory->entries());
    settings->sync();
}

// ------------------------------------------------------------------ recent files

void TFormMain::rememberConfigFile(const QString& path) {
    settings->addRecentFile(QFileInfo(path).absoluteFilePath());
    settings->sync();
    rebuildRecentMenu();
}

void TFormMain::rebuildRecentMenu() {
    if (!RecentFilesMenu)
        return;
    RecentFilesMenu->clear();
    const QStringList files = settings->recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // "&1 config_0012345.xml" with the whole path as the tip.
        QAction* item = RecentFilesMenu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName().replace('&', "&&")));
        item->setToolTip(files[i]);
        item->setStatusTip(files[i]);
        const QString path = files[i];
        connect(item, &QAction::triggered, this, [this, path] { openRecentFile(path); });
    }
    RecentFilesMenu->setEnabled(!files.isEmpty());
}

void TFormMain::openRecentFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        settings->removeRecentFile(path);
        rebuildRecentMenu();
        setStatus(programText("txtFileNotFound", "File not found: %1").arg(path), StatusColour::Red);
        return;
    }
    auto* files = findChild<CConfigFiles*>();
    if (!files)
        return;
    OpenDialogConfig->setFileName(path);
    OpenDialogConfig->setDirectory(QFileInfo(path).absolutePath());
    files->loadFrom(path, false);
    if (isConfigurationFile(path))
        rememberConfigFile(path);
}

// ------------------------------------------------------------------ log file

void TFormMain::WriteLogClick(bool on) {
    logfileSwitch = on;
    // The port tab's box shows the same state from now on.
    if (on)
        ui.CheckBoxLogfile->setVisible(true);
    SetupLogFile();
}

void TFormMain::OpenLogFolderClick() {
    const QString folder = logFolderPath();
    QDir().mkpath(folder);
    if (!openHelp || !openHelp(QUrl::fromLocalFile(folder)))
        setStatus(programText("txtLogFolderIs", "Log files are in %1").arg(folder), StatusColour::Yellow);
}

void TFormMain::reportLogFailure(const QString& path, const QString& reason) {
    logNote_ = programText("txtLogCannotCreate", "Log file cannot be created: %1 (%2)").arg(path, reason);
    setStatus(logNote_, StatusColour::Red);
}

void TFormMain::ProductionClick() {
    if (!productionDialog)
        productionDialog = new TProductionDialog(*this);
    productionDialog->show();
    productionDialog->raise();
    productionDialog->activateWindow();
}

void TFormMain::HistoryClick() {
    if (!historyDialog)
        historyDialog = new THistoryDialog(*this);
    historyDialog->openOnWindowUnit();
    historyDialog->show();
    historyDialog->raise();
    historyDialog->activateWindow();
}
