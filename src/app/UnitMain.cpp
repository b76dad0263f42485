// TFormMain: construction, show and close handlers, status bar,
// write-button rule and the tick.
#include "app/UnitMain.h"
#include "app/CommandLine.h"
#include "app/CommandHistory.h"
#include "app/InputRules.h"
#include "app/LanguageWidgets.h"
#include "connection/Connection.h"
#include "model/UnitModel.h"
#include "transport/platform/Sleeper.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPalette>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>

// ------------------------------------------------------------------ construction

TFormMain::TFormMain(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), sleeper(&platform::DefaultSleeper()) {
    // 1. The window from its definition; the text table starts empty.
    ui.setupUi(this);
    TimerTick = new QTimer(this);
    TimerTick->setObjectName(QStringLiteral("TimerTick"));
    OpenDialogConfig = new TFileDialogSpec(this);
    OpenDialogConfig->setObjectName(QStringLiteral("OpenDialogConfig"));
    OpenDialogConfig->setTitle(QStringLiteral("OpenConfigFile")); // the language file may give another
    OpenDialogConfig->setFileName(QStringLiteral("config"));
    OpenDialogConfig->setDefaultExt(QStringLiteral("xml"));
    OpenDialogConfig->setFilter(QStringLiteral("xml|*.xml"));
    // Loading asks only for an existing folder and file, while saving instead asks before an
    // existing file is overwritten.
    OpenDialogConfig->setOptions(TFileDialogSpec::PathMustExist | TFileDialogSpec::FileMustExist |
                                 TFileDialogSpec::EnableSizing);
    SaveDialogConfig = new TFileDialogSpec(this);
    SaveDialogConfig->setObjectName(QStringLiteral("SaveDialogConfig"));
    SaveDialogConfig->setDefaultExt(QStringLiteral("xml"));
    SaveDialogConfig->setFilter(QStringLiteral("xml|*.xml"));
    SaveDialogConfig->setOptions(TFileDialogSpec::OverwritePrompt | TFileDialogSpec::HideReadOnly |
                                 TFileDialogSpec::EnableSizing);
    fileDialogs = std::make_unique<TQtFileDialogRunner>();
    openHelp = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The lambda holds this, so askChanges must not be called once the window is destroyed.
    askChanges = [this](const TChangesQuestion& question) { return runChangesDialog(*this, question); };

    // The key filter watches only this window; the hint filter goes on the whole application so it
    // sees every widget's events, and the destructor removes it again.
    keyFilter_ = new TKeyFilter(this);
    keyFilter_->installOn(this);
    hintFilter_ = new THintDisplayFilter(this);
    // Without a QCoreApplication no hint filter is installed, and the destructor then removes
    // nothing.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(hintFilter_);

    // 2. The timer ticks every 100 ms once enabled.
    TimerTick->setInterval(100);

    connectControls();
    // The subsystems (connection controller, parameter groups, configuration
    // files) wire their own controls here, before the view setup below runs
    // their change rules.
    createSubsystems();

    // 3. Edition.
    variantName = QStringLiteral("Quillon LUMO");

    // 4. Language menu: one radio group, German checked.
    languageGroup_ = new QActionGroup(this);
    // Exclusive, so checking any language action unchecks the others; Deutsch1 is checked below,
    // and applyCommandLine may check another afterwards.
    languageGroup_->setExclusive(true);
    for (QAction* a :
         {ui.Deutsch1, ui.Englisch1, ui.Russisch1, ui.Spanisch1, ui.Franzsisch1, ui.Italienisch1}) {
        a->setCheckable(true);
        languageGroup_->addAction(a);
    }
    // Only German and Italian are enabled and made visible here; another language is enabled and
    // shown only when the command line checks it in applyCommandLine.
    ui.Deutsch1->setEnabled(true);
    ui.Deutsch1->setVisible(true);
    ui.Deutsch1->setChecked(true);
    ui.Italienisch1->setEnabled(true);
    ui.Italienisch1->setVisible(true);

    // 5. Command line.
    applyCommandLine(EvaluateCommandLine(arguments));
    // 6. Language file.
    LoadLanguage(languageCode);
    // 7. View for the edition and mode (sets highBaud). Checking the log-file
    // box here must not create a log file yet: step 8 creates the one file.
    settingUpLog_ = true;
    ViewSetup();
    settingUpLog_ = false;
    // 8. Log file when requested.
    SetupLogFile();
    // 9. Start state and the note about a faulty language file.
    StartStateWithNote();
    // Window place and console history of the last start.
    restoreDesktop();
}

// The hint filter is a child of this window, so it is destroyed after this body runs; it is taken
// off the application first.
TFormMain::~TFormMain() {
    if (hintFilter_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(hintFilter_);
}

void TFormMain::applyCommandLine(const TCommandLine& cl) {
    // The edition set in step 3 stays unless the command line names another; with "Test", for
    // example, FormShow (outside the LUMO view) shows ButtonTestLoop.
    if (cl.variantName != QLatin1String("Quillon LUMO"))
        variantName = cl.variantName;
    logfileSwitch = cl.logfileSwitch;
    lumoView = cl.lumoView;
    languageCode = cl.languageCode;
    // The action is found by object name; Deutsch1 is skipped because it is already checked and
    // enabled.
    if (QAction* item = findChild<QAction*>(cl.checkedLanguageItem); item && item != ui.Deutsch1) {
        item->setEnabled(true);
        item->setVisible(true);
        item->setChecked(true);
    }
    extraPort = cl.port;
    applyStoredChoices(cl);
}

void TFormMain::connectControls() {
    connect(TimerTick, &QTimer::timeout, this, &TFormMain::TimerTickTimer);
    connect(ui.CheckBoxLogfile, &QCheckBox::toggled, this, [this] { CheckBoxLogfileClick(); });
    connect(ui.CheckBoxEasy, &QCheckBox::toggled, this, [this] { CheckBoxEasyClick(); });
    connect(ui.ButtonPrev, &QPushButton::clicked, this, [this] { ButtonPrevClick(); });
    connect(ui.ButtonNext, &QPushButton::clicked, this, [this] { ButtonNextClick(); });
    // An event filter turns clicks on each image into its click handler.
    ui.Image2->installEventFilter(new TClickFilter(this, [this] { Image2Click(); }));
    ui.Image4->installEventFilter(new TClickFilter(this, [this] { Image4Click(); }));
    // Refreshing reruns the whole show handler, so outside the LUMO view the edition's tab rules
    // are applied again too.
    connect(ui.ButtonCOMRefresh, &QPushButton::clicked, this, [this] { FormShow(); });
    // activated and textEdited fire only on the technician's own actions, not on index or text
    // changes made by code, so userPickedPort_ records a real choice.
    connect(ui.ComboBoxComPort, &QComboBox::activated, this, [this] {
        userPickedPort_ = true;
        ComboBoxComPortChange();
    });
    if (QLineEdit* typed = ui.ComboBoxComPort->lineEdit()) {
        connect(typed, &QLineEdit::textEdited, this, [this] {
            userPickedPort_ = true;
            ComboBoxComPortChange();
        });
    }
    // The manual command line: Enter sends, Up and Down walk the commands
    // (also those of the last start).
    commandHistory = new TCommandHistory(ui.EditManualCommand, ui.ButtonManualCommand, this);
    // settings is made here, so it already exists when the later construction steps run.
    settings = std::make_unique<TProgramSettings>();
    createDesktopMenus();
    connect(ui.Beenden, &QAction::triggered, this, [this] { BeendenClick(); });
    connect(ui.homepage1, &QAction::triggered, this, [this] { BeendenClick(); });
    connect(ui.Hilfe, &QAction::triggered, this, [this] { HilfeClick(); });
    for (QAction* a :
         {ui.Deutsch1, ui.Englisch1, ui.Russisch1, ui.Spanisch1, ui.Franzsisch1, ui.Italienisch1})
        connect(a, &QAction::triggered, this, [this, a] { LanguageMenuClick(a); });
}

// ------------------------------------------------------------------ helpers

void TFormMain::waitMs(int ms) {
    // Zero, a negative time or no sleeper means no wait; otherwise the milliseconds go to the
    // sleeper unsigned.
    if (sleeper && ms > 0)
        sleeper->SleepMs(static_cast<std::uint32_t>(ms));
}

void TFormMain::setTabShown(QWidget* page, bool shown) {
    // A page not in PageControlMain has index -1: setTabShown and setTabEnabled then do nothing,
    // and tabShown reports false.
    const int i = ui.PageControlMain->indexOf(page);
    if (i >= 0)
        ui.PageControlMain->setTabVisible(i, shown);
}

bool TFormMain::tabShown(QWidget* page) const {
    const int i = ui.PageControlMain->indexOf(page);
    return i >= 0 && ui.PageControlMain->isTabVisible(i);
}

void TFormMain::setTabEnabled(QWidget* page, bool enabled) {
    const int i = ui.PageControlMain->indexOf(page);
    if (i >= 0)
        ui.PageControlMain->setTabEnabled(i, enabled);
}

void TFormMain::setStatus(const QString& text, StatusColour colour) {
    ui.EditStatusBar->setText(text);
    setStatusColour(colour);
}

QColor TFormMain::colourOf(StatusColour colour) const {
    // Any value without its own case, Window included, falls through to the window's current
    // palette colour.
    switch (colour) {
    case StatusColour::White:
        return QColor(255, 255, 255);
    case StatusColour::Yellow:
        return QColor(255, 255, 0);
    case StatusColour::Lime:
        return QColor(0, 255, 0);
    case StatusColour::Red:
        return QColor(255, 0, 0);
    case StatusColour::Window:
        break;
    }
    return palette().color(QPalette::Window);
}

void TFormMain::setBackground(QWidget* w, StatusColour colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, colourOf(colour));
    // Black text is forced so the text stays readable on every status colour.
    pal.setColor(QPalette::Text, QColor(0, 0, 0));
    w->setPalette(pal);
}

void TFormMain::setStatusColour(StatusColour colour) {
    // The colour is kept so statusColour() can report it later.
    statusColour_ = colour;
    setBackground(ui.EditStatusBar, colour);
}

void TFormMain::updateWriteButton(QLineEdit* edit, int minLength, QAbstractButton* button) {
    const bool connected = ui.SpeedButtonStart->isChecked();
    // With minLength 14 and 13 characters typed, or with SpeedButtonStart up, the button is greyed
    // and its group's mark cleared; 14 characters while connected mark it.
    markWrite(button, connected && edit->text().size() >= minLength);
    edit->setToolTip(edit->text().isEmpty() ? text(TextKey::labelStatus9) : QString());
}

void TFormMain::markWrite(QAbstractButton* button, bool marked) {
    const std::string name = button->objectName().toStdString();
    const auto& groups = model::CUnitModel::groups();
    // Only buttons whose object name is one of the model's group names set a mark in the model,
    // and only once the model exists; every button is enabled exactly when marked.
    if (unitModel_ != nullptr && std::find(groups.begin(), groups.end(), name) != groups.end())
        unitModel_->setMarked(name, marked);
    button->setEnabled(marked);
}

// ------------------------------------------------------------------ the tick

void TFormMain::TimerTickTimer() {
    // connection must have been created by createSubsystems before the timer first fires.
    connection->timerTick();
}

// ------------------------------------------------------------------ show and close

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only a show the program itself causes runs these, not one from the window system such as
    // restoring a minimised window.
    if (!event->spontaneous()) {
        FormShow();
        afterFirstShow();
    }
}

void TFormMain::FormShow() {
    // The port list is refreshed in every view; the LUMO view returns before the edition rules
    // below.
    PortListAndChoice();
    if (lumoView)
        return;
    ui.GroupBoxPCNummer->setEnabled(false);
    const QString edition = variantName.toUpper();
    // The edition name is compared in upper case, so "Trivane" and "TRIVANE" both show the Trivane
    // tab.
    if (edition == QLatin1String("TEST")) {
        ui.ButtonTestLoop->setVisible(true);
        ui.ButtonTestLoop->setEnabled(false);
    }
    if (edition == QLatin1String("TRIVANE") || edition == QLatin1String("MERIDA") ||
        edition == QLatin1String("ZEPRA")) {
        ui.CheckBoxBeacon->setEnabled(false);
        ui.CheckBoxSMSonEvent->setEnabled(false);
        ui.CheckBoxSpecLocAl->setEnabled(false);
        setTabShown(ui.TabSheetTrivane, true);
        // GroupBoxTV follows the protocol check box as it stands at this moment.
        ui.GroupBoxTV->setEnabled(ui.CheckBoxTVProtokoll->isChecked());
    } else {
        setTabShown(ui.TabSheetTrivane, false);
    }
    // In every view but LUMO, Configuration_2 is hidden and disabled and BRONDA shown and enabled,
    // whatever the edition.
    setTabShown(ui.TabSheetConfiguration_2, false);
    setTabEnabled(ui.TabSheetConfiguration_2, false);
    setTabShown(ui.TabSheetBRONDA, true);
    setTabEnabled(ui.TabSheetBRONDA, true);
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // When mayClose says no (Cancel, or a write-all that must run first), the close is ignored and
    // nothing is remembered or shut down.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // The window place and console history are stored before the connection is told that the
    // window closes.
    rememberDesktop();
    FormClose();
    event->accept();
}

void TFormMain::FormClose() {
    connection->windowClosing();
    // Both waits block and go through the sleeper: with the default one closing takes 200 ms plus
    // 1000 ms, while an instant sleeper skips them.
    waitMs(200);
    LogClosingLine(LogLine::closedByUser());
    waitMs(1000);
}
