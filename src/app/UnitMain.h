#pragma once
// TFormMain: the main window. It owns the settings of the session (view,
// variant, language, baud rate), the text table, the debug log with its log
// file and the periodic timer TimerTick. The connection controller
// (CConnection, a child object) owns the connection's state and reaches the
// window through IConnectionWindow; the parameter groups reach it through
// IGroupWindow (app/GroupWindow.h), which it implements.

#include "app/ChangesDialog.h"
#include "app/DebugLog.h"
#include "app/FileDialogSpec.h"
#include "app/LanguageWidgets.h"
#include "app/ProgramSettings.h"
#include "app/SafetyQuestions.h"
#include "app/TextTable.h"
#include "connection/ConnectionState.h"
#include "config/ConfigWindow.h"
#include "app/GroupWindow.h"
#include "ui_UnitMain.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CConnection;
class CUnitSession;
struct TCommandLine;
class TCommandHistory;
class CUnitBackups;
class CModelBinding;
class QMenu;
class THelpWindow;
class TProductionDialog;
class THistoryDialog;
class QAbstractButton;
class QActionGroup;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QUrl;
class TKeyFilter;
class THintDisplayFilter;
namespace platform {
class ISleeper;
}


class TFormMain : public QMainWindow, public IConfigWindow, public IGroupWindow {
    Q_OBJECT
public:
    // arguments: the command line without the program name.
    explicit TFormMain(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TFormMain() override;

    // ------------------------------------------------------------ the window
    Ui::TFormMain ui;
    QTimer* TimerTick = nullptr;                    // 100 ms, disabled until needed
    TFileDialogSpec* OpenDialogConfig = nullptr;    // load configuration / template
    TFileDialogSpec* SaveDialogConfig = nullptr;    // save configuration
    std::unique_ptr<IFileDialogRunner> fileDialogs; // replaceable by tests

    // ------------------------------------------------------------ program state
    // True while a decoder shows a unit's answer in the controls. Rules that
    // make one option exclude another (confirmation, personal alarm, quick
    // alarm, hospital mode) act only on the technician's changes: a unit's
    // values are shown as the unit holds them, never changed on the way in.
    bool showingAnswer = false;
    bool highBaud = false;
    bool lumoView = true;
    QString variantName;
    QString languageCode = QStringLiteral("DE");
    bool logfileSwitch = false;
    bool portChosen = false;
    int deviceSerialNumber = 0;
    int featurePackage = 0;
    QString startCaption;
    QString tagTabCaption;
    int xmlErrorCode = 0;
    QString xmlErrorText;
    TextTable texts;
    TLogFile logFile;

    // A text of the text table.
    const QString& text(TextKey k) const override { return texts[k]; }
    // A program text of the current language: the element `key` (named
    // txt...) of the language block, or `fallback` (English) when the
    // language file lacks it. Messages of the program's own that the fixed
    // table does not name (progress, refusals, file errors) come from here.
    QString programText(const char* key, const char* fallback) const override;
    // The block of the current language (empty when the file is missing).
    LanguageBlock languageBlock;

    // ------------------------------------------------------------ IConfigWindow
    TFileDialogSpec& saveDialog() { return *SaveDialogConfig; }
    TFileDialogSpec& openDialog() { return *OpenDialogConfig; }
    IFileDialogRunner* fileDialogRunner() { return fileDialogs.get(); }
    std::optional<QString> askSaveFile(const QString& proposedName) override;
    std::optional<QString> askOpenFile() override;
    void showPackageTab() override;
    QString statusText() const override;
    int fileNoteCode() const override { return xmlErrorCode; }
    QString fileNoteText() const override { return xmlErrorText; }
    void setFileNote(int code, const QString& text) override {
        xmlErrorCode = code;
        xmlErrorText = text;
    }

    // ------------------------------------------------------------ IGroupWindow
    // The session as the parameter groups see it (UnitMainGroupWindow.cpp).
    Ui::TFormMain& controls() override { return ui; }
    const Ui::TFormMain& controls() const override { return ui; }
    QWidget& windowWidget() override { return *this; }
    // The model, having taken the view's values after a change of view.
    model::CUnitModel& unitModel() override;
    IModelView& modelView() override;
    bool isLumoView() const override { return lumoView; }
    bool isShowingAnswer() const override { return showingAnswer; }
    int unitSerialNumber() const override { return deviceSerialNumber; }
    void setUnitSerialNumber(int serialNumber) override { deviceSerialNumber = serialNumber; }
    int unitFeaturePackage() const override { return featurePackage; }
    void setUnitFeaturePackage(int package) override { featurePackage = package; }
    QString variant() const override { return variantName; }
    void setVariant(const QString& name) override { variantName = name; }

    // The unit's values (created with the subsystems, before the groups),
    // and the binding of the controls to them (after the groups).
    model::CUnitModel* unitModel_ = nullptr;
    CModelBinding* modelBinding_ = nullptr;
    // The groups' marks, as the model holds them (without taking the view in).
    const model::CUnitModel& writeMarks() const { return *unitModel_; }
    // A button of the window by its object name (null: none), looked up once.
    QAbstractButton* buttonNamed(const char* name) const;

    // ------------------------------------------------------------ environment
    // Blocking waits (Sleep) go through this sleeper; tests make it instant.
    platform::ISleeper* sleeper;
    void waitMs(int ms);
    // Root of the sysfs tree that lists the serial ports ("/sys").
    std::string sysfsRoot = "/sys";
    // A port given with --port: added to the port list and chosen.
    QString extraPort;
    // Hands a page or a folder to the desktop (help in a browser, the log
    // folder in the file manager); tests replace it.
    std::function<bool(const QUrl&)> openHelp;
    // Asked before write-all sends anything (while the changes are shown
    // before writing): the values that will change; tests replace it. By
    // default the modal dialog of ChangesDialog.h.
    std::function<TChangesAnswer(const TChangesQuestion&)> askChanges;

    // ------------------------------------------------------------ desktop
    // What is remembered between starts (settings file of the user).
    std::unique_ptr<TProgramSettings> settings;
    QAction* WriteLogAction = nullptr;      // File menu: write log file (checkable)
    QAction* OpenLogFolderAction = nullptr; // File menu: open log folder
    QMenu* RecentFilesMenu = nullptr;       // File menu: the last configuration files
    QAction* ProductionAction = nullptr;    // File menu: program several units
    TProductionDialog* productionDialog = nullptr; // made at the first use
    QAction* HistoryAction = nullptr;       // File menu: unit history (off when none is kept)
    THistoryDialog* historyDialog = nullptr; // made at the first use
    THelpWindow* helpWindow = nullptr;      // made at the first help request
    TCommandHistory* commandHistory = nullptr;
    // The File menu's entries for the log, the recent files and their texts.
    void createDesktopMenus();
    void retranslateDesktop();
    // Qt's own texts (dialogs, context menus) in the window's language.
    void loadQtTranslations(const QString& code);
    // Stored choices where no switch made one (construction step 5).
    void applyStoredChoices(const TCommandLine& cl);
    // The end of construction: window place, console history.
    void restoreDesktop();
    // After the first show: the log note, a file from the command line.
    void afterFirstShow();
    // Written when the window closes: window place and console history.
    void rememberDesktop();
    void WriteLogClick(bool on);
    void OpenLogFolderClick();
    // File menu: the production run's dialog (made once, kept).
    void ProductionClick();
    // File menu: the unit history's dialog (made once, kept), on the unit
    // connected.
    void HistoryClick();
    void openRecentFile(const QString& path);
    void rebuildRecentMenu();
    // A configuration file was saved or loaded: first in the recent files.
    void rememberConfigFile(const QString& path);

    // ------------------------------------------------------------ backups and safety questions
    // The automatic backups after read-all, created by the composition root.
    CUnitBackups* backups = nullptr;
    QAction* OpenBackupsFolderAction = nullptr; // File menu: open backups folder
    void OpenBackupsFolderClick();
    // Asked before a factory reset goes out; true sends it. By default a
    // modal dialog whose default button is Cancel; tests replace it.
    std::function<bool(const TResetQuestion&)> confirmReset;
    // Asked when the window closes while connected with changes that were
    // not written; tests replace it.
    std::function<TUnwrittenChoice(const TUnwrittenQuestion&)> askUnwritten;
    // The factory reset of kind (0 factory, 1 parameters, 2 complete) may be
    // sent: while the unit is Ready (only then would it go out) confirmReset
    // is asked; false means nothing is done.
    bool confirmFactoryReset(int kind) override;
    // The question of that reset: the unit, what it erases, its last backup.
    TResetQuestion resetQuestion(int kind) const;

    // ------------------------------------------------------------ subsystems
    // The connection controller, created by the composition root
    // (createSubsystems) and owned by the window as a child object.
    CConnection* connection = nullptr;
    // The session the window shows (the controller above is its own).
    CUnitSession* session = nullptr;
    // The TimerTick tick: the connection controller's state machine.
    void TimerTickTimer();

    // ------------------------------------------------------------ status bar
    void setStatus(const QString& text, StatusColour colour) override;
    void setStatusColour(StatusColour colour);
    StatusColour statusColour() const { return statusColour_; }
    // The colour of a status colour (Window: the window's own colour) and a
    // control's background in it.
    QColor colourOf(StatusColour colour) const override;
    void setBackground(QWidget* w, StatusColour colour) override;

    // Tabs of PageControlMain: hiding a tab keeps its page and controls.
    void setTabShown(QWidget* page, bool shown);
    bool tabShown(QWidget* page) const;
    void setTabEnabled(QWidget* page, bool enabled);

    // The write-button rule: enabled while SpeedButtonStart is down and the
    // edit holds at least minLength characters; the edit's hint is empty when
    // it holds text, else the text labelStatus9.
    void updateWriteButton(QLineEdit* edit, int minLength, QAbstractButton* button) override;
    void markWrite(QAbstractButton* button, bool marked) override;

    // ------------------------------------------------------------ refused writes
    // The caption a technician sees for a field: its label, else its group box.
    QString fieldCaption(QWidget* field) const override;
    // The caption of a row's control in the current view: a check box's own
    // text, else fieldCaption; the element's name when the view has none.
    QString rowCaption(std::size_t row) const override;
    QString rowItemText(std::size_t row, int index) const override;
    // The group's read and write buttons go grey.
    void groupValuesShown(const char* readButton, const char* writeButton) override;
    // A write refused (a value that does not fit): the message in red in the
    // status bar and in the debug log; nothing modal.
    void reportRefusal(const QString& message) override;
    // "<field>: "<text>" does not fit the field; nothing was written."
    void refuseField(QWidget* field, const QString& text) override;
    // "<field>: "<text>" is not a number; nothing was written."
    void refuseNotANumber(QWidget* field, const QString& text) override;

    // ------------------------------------------------------------ debug log
    // Append: text (8-bit, system code page) at the end of the view, within
    // its capacity, scrolled into sight.
    void Append(QPlainTextEdit* view, const std::string& text);
    // Append, and the same bytes to the log file when one is open.
    void AppendWithLog(QPlainTextEdit* view, const std::string& text);
    // Shorthands for the debug view RichEditDebug.
    void debugLog(const std::string& text) override { AppendWithLog(ui.RichEditDebug, text); }
    int32_t logTime() const override;
    void SetupLogFile();
    void CheckBoxLogfileClick();
    void LogFlush();
    void LogClosingLine(const std::string& text);
    // CheckBoxLogfile and the File menu's entry ticked exactly while a log
    // file is written.
    void showLogFileState();

    // ------------------------------------------------------------ views
    void ViewSetup() override;
    // Which tabs and controls an edition (the unit's feature package) shows:
    // the one list of them, run by the identification after it decoded the
    // package (UnitMainViews.cpp).
    void applyEditionVisibility(conn::PackageKind kind) override;
    // The write buttons of every parameter group (not ButtonAll_W).
    std::vector<QPushButton*> groupWriteButtons() const;
    void CheckBoxEasyClick();
    void ButtonPrevClick();
    void ButtonNextClick();
    void Image2Click();
    void Image4Click();

    // ------------------------------------------------------------ language
    void LoadLanguage(const QString& code);
    void LanguageMenuClick(QAction* item);
    void HilfeClick();
    void StartStateWithNote();

    // ------------------------------------------------------------ ports
    // Port list and port choice (show handler, ButtonCOMRefresh).
    void PortListAndChoice();
    // The tick's share: while Idle and no port chosen, refill the list and
    // choose; returns true when a port was chosen (the timer is then off).
    bool PortListTick();
    void ComboBoxComPortChange();
    // The serial ports of the system (sysfsRoot), in list order.
    std::vector<std::string> portTable() const;

    // ------------------------------------------------------------ start and end
    void FormShow();
    void FormClose();
    void BeendenClick() { close(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    mutable QHash<QByteArray, QAbstractButton*> namedButtons_;
    void createSubsystems();
    // The dialogs of the safety questions, and closing after the write-all
    // that the unwritten-changes question started.
    void createSafetyQuestions();
    // closeEvent: false keeps the window open (Cancel, or a write-all that
    // runs first).
    bool mayClose();
    bool closeAfterWriteAll_ = false; // Write all was chosen on closing
    bool closeConfirmed_ = false;     // that write-all ended: close without asking
    void connectControls();
    void applyCommandLine(const TCommandLine& cl);
    QAction* languageItem(const QString& code) const;
    int fillPortList();
    void choosePort(int index);
    void noPortFound();
    QString revisionCaption() const;

    StatusColour statusColour_ = StatusColour::Window;
    QActionGroup* languageGroup_ = nullptr;
    TKeyFilter* keyFilter_ = nullptr;
    THintDisplayFilter* hintFilter_ = nullptr;
    bool settingUpLog_ = false;
    bool userPickedPort_ = false; // the technician chose or typed a port
    QStringList filesToLoad_;     // from the command line, loaded after the first show
    QString logNote_;             // the log file that could not be made, said after the show
    bool shownOnce_ = false;
    void reportLogFailure(const QString& path, const QString& reason);
};
