// The composition root: the one place that creates the subsystem objects of
// the window, in a fixed order. Each is a child object of the window (owned
// by it) and is handed the window and the connection controller; the
// parameter groups see the window as IGroupWindow (params/GroupWindow.h),
// the controller as IConnectionWindow.
//
// Order matters: the connection controller first (everything registers with
// it), then the identification group, the parameter groups in the order of
// their tabs, and the configuration-file commands last (they read and set the
// controls of every group). All of them run before the view setup, so their
// change rules are connected when it sets the controls.
#include "app/UnitMain.h"
#include "app/WriteCheck.h"
#include "config/ConfigFiles.h"
#include "config/UnitBackups.h"
#include "connection/Connection.h"
#include "connection/ConnectionWindow.h"
#include "params/AudioGroup.h"
#include "params/CallNumbersGroup.h"
#include "params/DtmfGroup.h"
#include "params/IdentificationGroup.h"
#include "params/OptionsGroup.h"
#include "params/SensorsGroup.h"
#include "params/ServiceGroup.h"
#include "params/SubscriptionGroup.h"

#include <QTimer>

namespace {

// The window as the connection controller sees it.
class ConnectionWindow final : public IConnectionWindow {
public:
    explicit ConnectionWindow(TFormMain& form) : m_form(form) {
        auto& ui = form.ui;
        m_controls.start = ui.SpeedButtonStart;
        m_controls.programmerReset = ui.ButtonProgrammerRes;
        m_controls.manualCommand = ui.ButtonManualCommand;
        m_controls.manualCommandText = ui.EditManualCommand;
        m_controls.readAll = ui.ButtonAll_R;
        m_controls.writeAll = ui.ButtonAll_W;
        m_controls.viewSwitch = ui.CheckBoxEasy;
        m_controls.testLoop = ui.ButtonTestLoop;
        m_controls.statusBar = ui.EditStatusBar;
        m_controls.port = ui.ComboBoxComPort;
        m_controls.tick = form.TimerTick;
    }

    const ConnectionControls& controls() const override { return m_controls; }
    void setStatus(const QString& text, StatusColour colour) override { m_form.setStatus(text, colour); }
    StatusColour statusColour() const override { return m_form.statusColour(); }
    const QString& text(TextKey key) const override { return m_form.text(key); }
    QString programText(const char* key, const char* fallback) const override {
        return m_form.programText(key, fallback);
    }
    QString startCaption() const override { return m_form.startCaption; }
    std::int32_t logTime() const override { return m_form.logTime(); }
    void debugLog(const std::string& text) override { m_form.debugLog(text); }
    void manualAnswer(const std::string& text, bool withLogFile) override {
        if (withLogFile) {
            m_form.AppendWithLog(m_form.ui.RichEditManualAnswer, text);
        } else {
            m_form.Append(m_form.ui.RichEditManualAnswer, text);
        }
    }
    void flushLog() override { m_form.LogFlush(); }
    void waitMs(int ms) override { m_form.waitMs(ms); }
    platform::ISleeper& sleeper() override { return *m_form.sleeper; }
    bool highBaud() const override { return m_form.highBaud; }
    bool lumoView() const override { return m_form.lumoView; }
    bool testVariant() const override { return m_form.variantName == QLatin1String("TEST"); }
    void idleTick() override {
        if (!m_form.portChosen) {
            m_form.PortListTick();
        }
    }
    void showStartPage() override {
        auto& ui = m_form.ui;
        QWidget* active = ui.PageControlMain->currentWidget();
        if (!ui.CheckBoxEasy->isChecked() && active != ui.TabSheetLumo) {
            ui.PageControlMain->setCurrentWidget(ui.TabSheetLumo);
        } else if (active == ui.TabSheetPC_COM) {
            ui.PageControlMain->setCurrentWidget(ui.TabSheetSubscription);
        }
    }
    void setShowingAnswer(bool showing) override { m_form.showingAnswer = showing; }

private:
    TFormMain& m_form;
    ConnectionControls m_controls;
};

} // namespace

void TFormMain::createSubsystems() {
    connection = new CConnection(std::make_unique<ConnectionWindow>(*this), this);
    new CIdentificationGroup(*this, *connection);
    // Parameter groups.
    new CSubscriptionGroup(*this, *connection);
    new CCallNumbersGroup(*this, *connection);
    new CAudioGroup(*this, *connection);
    new COptionsGroup(*this, *connection);
    new CSensorsGroup(*this, *connection);
    new CDtmfGroup(*this, *connection);
    new CServiceGroup(*this, *connection);
    // Configuration files.
    auto* files = new CConfigFiles(*this);
    // The automatic backup after read-all, and the questions before a reset
    // and before closing with changes not written.
    backups = new CUnitBackups(*this, *connection);
    createSafetyQuestions();
    // The changes before write-all and the verify after it (they compare
    // the configuration-document values of the written groups).
    new CWriteCheck(*this, *connection, *files);
    // Last: the controller watches the write buttons after every group's own
    // click handler, to know which single write it waits to see confirmed.
    connection->watchWriteButtons();
}
