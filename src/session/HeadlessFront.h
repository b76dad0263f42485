#pragma once
// CHeadlessFront: both sides of a session that no window shows (the command
// line, a production run, a test): Start is a flag, the status a text with
// its colour that is reported to the session as it changes, texts come from
// the language file, fields are named as the window names them
// (app/WindowCaptions.h), and the unit's values live in the front's own
// model. The full view's rules apply: every group of the unit's edition is
// read and written, whatever view the window last had. There is no dialog:
// asking for a file answers "none", and nothing is shown.

#include "app/LanguageFile.h"
#include "app/LogFile.h"
#include "app/TextTable.h"
#include "app/WindowCaptions.h"
#include "config/ConfigWindow.h"
#include "connection/ConnectionWindow.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class CConnection;
class CUnitSession;
namespace model {
class CUnitModel;
}

class CHeadlessFront final : public IConnectionWindow, public IConfigWindow, public IModelView {
public:
    struct Settings {
        QString port;
        QString languageCode = QStringLiteral("EN");
        QString variant = QStringLiteral("Quillon LUMO");
        // The 19200-baud adapter (the window's default).
        bool highBaud = true;
        // What blocking waits and the controller's pauses go through
        // (nullptr: the real sleeper). An instant one makes them take no
        // time; each is still recorded by the sleeper.
        platform::ISleeper* sleeper = nullptr;
    };
    explicit CHeadlessFront(const Settings& settings);
    ~CHeadlessFront() override;

    // The session this front shows: its ticks run the controller, and a
    // change of Start reaches it.
    void attach(CUnitSession& session);
    // Where the debug log's lines go besides the log file (none: nowhere).
    std::function<void(const std::string&)> logSink;
    // Writes the debug log to a new file in the log folder, as the window's
    // log-file switch does; the reason when it cannot be made.
    std::optional<QString> openLogFile();

    // ------------------------------------------------ IConnectionWindow
    bool startDown() const override { return startDown_; }
    void releaseStart() override { setStartDown(false); }
    void setStartDown(bool down) override;
    void setStartText(const QString&) override {}
    void setStartTextBeside(bool) override {}
    void setProgrammerResetEnabled(bool) override {}
    void setViewSwitchEnabled(bool) override {}
    bool testLoopShown() const override { return false; }
    void endTestLoop() override {}
    QString manualCommandText() const override { return QString(); }
    QString portName() const override { return settings_.port; }
    QTimer& tick() override { return tick_; }
    bool writeMarked(const char* writeButton) const override;
    void clearWriteMark(const char* writeButton) override;
    void setStatus(const QString& text, StatusColour colour) override;
    StatusColour statusColour() const override { return colour_; }
    QString statusText() const override { return status_; }
    void setStatusText(const QString& text) override;
    const QString& text(TextKey key) const override { return texts_[key]; }
    QString programText(const char* key, const char* fallback) const override;
    QString startCaption() const override { return QString(); }
    std::int32_t logTime() const override;
    void debugLog(const std::string& text) override;
    void manualAnswer(const std::string& text, bool withLogFile) override;
    void flushLog() override { logFile_.flush(); }
    // A pause lasts what it is asked for (the controller sleeps on its own
    // timer), or nothing with an instant sleeper, which records it.
    int pauseMs(int ms) override;
    platform::ISleeper& sleeper() override;
    bool highBaud() const override { return settings_.highBaud; }
    bool lumoView() const override { return false; }
    void setLumoView(bool) override {}
    bool testVariant() const override { return settings_.variant == QLatin1String("TEST"); }
    void idleTick() override {}
    void showStartPage() override {}
    void setShowingAnswer(bool) override {}

    // ------------------------------------------------ IConfigWindow
    model::CUnitModel& unitModel() override { return *model_; }
    bool isLumoView() const override { return false; }
    int unitSerialNumber() const override { return serialNumber_; }
    void setUnitSerialNumber(int serialNumber) override { serialNumber_ = serialNumber; }
    int unitFeaturePackage() const override { return featurePackage_; }
    void setUnitFeaturePackage(int package) override { featurePackage_ = package; }
    QString variant() const override { return settings_.variant; }
    void setVariant(const QString& name) override { settings_.variant = name; }
    QString rowCaption(std::size_t row) const override;
    QString rowItemText(std::size_t row, int index) const override;
    void reportRefusal(const QString& message) override;
    void groupValuesShown(const char* readButton, const char* writeButton) override;
    IModelView& modelView() override { return *this; }
    std::optional<QString> askSaveFile(const QString&) override { return std::nullopt; }
    std::optional<QString> askOpenFile() override { return std::nullopt; }
    void showPackageTab() override {}
    int fileNoteCode() const override { return fileNoteCode_; }
    QString fileNoteText() const override { return fileNoteText_; }
    void setFileNote(int code, const QString& text) override {
        fileNoteCode_ = code;
        fileNoteText_ = text;
    }

    // ------------------------------------------------ IModelView: nothing shows the model
    void showModel(bool) override {}
    void keepLoadMarks(const std::vector<std::string>&) override {}
    void takeViewIntoModel() override {}
    void showOptionsWord() override {}
    void syncView() override {}
    void hold(bool) override {}

private:
    Settings settings_;
    std::unique_ptr<model::CUnitModel> model_;
    CUnitSession* session_ = nullptr;
    QTimer tick_;
    bool startDown_ = false;
    QString status_;
    StatusColour colour_ = StatusColour::White;
    TextTable texts_;
    LanguageBlock block_;
    CWindowCaptions captions_;
    int serialNumber_ = 0;
    int featurePackage_ = 0;
    int fileNoteCode_ = 0;
    QString fileNoteText_;
    TLogFile logFile_;
};
