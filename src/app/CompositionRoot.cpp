// The composition root: the one place that creates the subsystem objects of
// the window, in a fixed order. The window shows one session
// (session/UnitSession.h): the unit model, the connection controller, the
// groups' cores, the file commands, the backups and write-all's checks, none
// of which names a widget. The window hands the session its two sides (the
// controller's view of it, below, and itself as the unit context), then
// adds its own objects, each a child of the window:
//
// the progress in the status bar, the groups' views in the order of their
// tabs, the binding of the controls to the model (after every view's own
// change rules), the menu commands of the files, the backup note, the
// safety questions and the changes dialog. All of them run before the view
// setup, so their change rules are connected when it sets the controls.
#include "app/AudioView.h"
#include "app/BackupNoteView.h"
#include "app/CallNumbersView.h"
#include "app/ChainProgressView.h"
#include "app/DtmfView.h"
#include "app/IdentificationView.h"
#include "app/ModelBinding.h"
#include "app/OptionsView.h"
#include "app/SensorsView.h"
#include "app/ServiceView.h"
#include "app/SubscriptionView.h"
#include "app/UnitMain.h"
#include "config/ConfigFiles.h"
#include "config/UnitBackups.h"
#include "config/WriteCheck.h"
#include "connection/Connection.h"
#include "connection/ConnectionWindow.h"
#include "model/UnitModel.h"
#include "session/UnitSession.h"
#include "transport/platform/Sleeper.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSet>
#include <QTimer>

namespace {

// The window as the connection controller sees it.
class ConnectionWindow final : public IConnectionWindow {
public:
    explicit ConnectionWindow(TFormMain& form) : m_form(form) {}

    bool startDown() const override { return m_form.ui.SpeedButtonStart->isChecked(); }
    void releaseStart() override { m_form.ui.SpeedButtonStart->setChecked(false); }
    void setStartDown(bool down) override {
        if (m_form.ui.SpeedButtonStart->isChecked() != down)
            m_form.ui.SpeedButtonStart->click();
    }
    void setStartText(const QString& text) override { m_form.ui.SpeedButtonStart->setText(text); }
    void setStartTextBeside(bool beside) override {
        m_form.ui.SpeedButtonStart->setToolButtonStyle(beside ? Qt::ToolButtonTextBesideIcon
                                                              : Qt::ToolButtonTextUnderIcon);
    }
    void setProgrammerResetEnabled(bool enabled) override { m_form.ui.ButtonProgrammerRes->setEnabled(enabled); }
    void setViewSwitchEnabled(bool enabled) override { m_form.ui.CheckBoxEasy->setEnabled(enabled); }
    bool testLoopShown() const override { return !m_form.ui.ButtonTestLoop->isHidden(); }
    void endTestLoop() override {
        m_form.ui.ButtonTestLoop->setEnabled(false);
        m_form.ui.ButtonTestLoop->setText(m_form.programText("txtTestLoopEnded", "Endtest"));
    }
    QString manualCommandText() const override { return m_form.ui.EditManualCommand->text(); }
    QString portName() const override { return m_form.ui.ComboBoxComPort->currentText(); }
    QTimer& tick() override { return *m_form.TimerTick; }

    // A group is written when the model marks it and the view offers its
    // write button: a button on a tab or in a box the view has disabled (a
    // unit without that function) keeps its group back.
    bool writeMarked(const char* name) const override {
        const QAbstractButton* button = m_form.buttonNamed(name);
        return button != nullptr && m_form.writeMarks().marked(name) && button->isEnabled();
    }
    void clearWriteMark(const char* name) override {
        if (QAbstractButton* button = m_form.buttonNamed(name))
            m_form.markWrite(button, false);
    }

    QString statusText() const override { return m_form.ui.EditStatusBar->text(); }
    void setStatusText(const QString& text) override { m_form.ui.EditStatusBar->setText(text); }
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
    int pauseMs(int ms) override {
        platform::ISleeper* sleeper = m_form.sleeper;
        if (sleeper == nullptr || ms <= 0) {
            return 0;
        }
        if (sleeper->instant()) {
            sleeper->SleepMs(static_cast<std::uint32_t>(ms)); // recorded, takes no time
            return 0;
        }
        return ms;
    }
    platform::ISleeper& sleeper() override { return *m_form.sleeper; }
    bool highBaud() const override { return m_form.highBaud; }
    bool lumoView() const override { return m_form.lumoView; }
    void setLumoView(bool lumo) override { m_form.ui.CheckBoxEasy->setChecked(!lumo); }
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
};

} // namespace

void TFormMain::createSubsystems() {
    unitModel_ = new model::CUnitModel(this);
    // A mark the model sets or clears itself (a load, a group's core) shows
    // on the group's write button at once.
    connect(unitModel_, &model::CUnitModel::markChanged, this, [this](const QString& name, bool marked) {
        if (QAbstractButton* button = buttonNamed(name.toLatin1().constData()))
            button->setEnabled(marked);
    });
    for (const std::string& name : model::CUnitModel::groups())
        if (QAbstractButton* button = buttonNamed(name.c_str()))
            button->setEnabled(unitModel_->marked(name));
    session = new CUnitSession(std::make_unique<ConnectionWindow>(*this), *this, this);
    connection = &session->connection();
    // The controller's rule runs on every change of Start's state, not only
    // on a click: an accessibility tool's toggle action (and a change made
    // from code) flips the button without a click, and the state of the
    // button and of the connection must not disagree.
    connect(ui.SpeedButtonStart, &QAbstractButton::toggled, session, [s = session] { s->startChanged(); });
    connect(ui.ButtonProgrammerRes, &QAbstractButton::clicked, connection,
            [c = connection] { c->programmerResClick(); });
    connect(ui.ButtonManualCommand, &QAbstractButton::clicked, connection,
            [c = connection] { c->manualCommandClick(); });
    connect(ui.ButtonAll_R, &QAbstractButton::clicked, connection, [c = connection] { c->readAllClick(); });
    connect(ui.ButtonAll_W, &QAbstractButton::clicked, connection, [c = connection] { c->writeAllClick(); });
    connect(ui.EditStatusBar, &QLineEdit::textChanged, session, [s = session](const QString& text) {
        s->reportStatus(text);
    });
    new CChainProgressView(connection->progress(), ui.EditStatusBar, this);
    // The groups' views, in the order of the tabs.
    new CIdentificationView(*this, session->identification());
    new CSubscriptionView(*this, session->subscription());
    new CCallNumbersView(*this, session->callNumbers());
    new CAudioView(*this, session->audio());
    new COptionsView(*this, session->options());
    new CSensorsView(*this, session->sensors());
    new CDtmfView(*this, session->dtmf());
    new CServiceView(*this, session->service());
    // The controls bound to the model, after every group's own change rules.
    modelBinding_ = new CModelBinding(*this, *unitModel_);
    CConfigFiles* files = &session->files();
    connect(ui.Speichernunter, &QAction::triggered, files, [files] { files->saveClick(); });
    connect(ui.KonfigLaden, &QAction::triggered, files, [files] { files->loadClick(false); });
    connect(ui.TemplateLaden, &QAction::triggered, files, [files] { files->loadClick(true); });
    // The automatic backup after read-all, and the questions before a reset
    // and before closing with changes not written.
    backups = &session->backups();
    new CBackupNoteView(*backups, *this);
    createSafetyQuestions();
    // The changes before write-all (the dialog, unless turned off) and the
    // box that turns the read-back after it on and off (both remembered).
    CWriteCheck& check = session->writeCheck();
    check.confirmWrite = [this, &check](const QList<int>& due) {
        if (!settings->showChangesBeforeWriting() || !askChanges)
            return true;
        const TChangesAnswer answer = askChanges(check.changesFor(due));
        if (!answer.showNextTime) {
            settings->setShowChangesBeforeWriting(false);
            settings->sync();
        }
        return answer.write;
    };
    QCheckBox* verify = ui.CheckBoxVerifyWrite;
    connect(verify, &QCheckBox::toggled, &check, [&check](bool on) { check.setVerify(on); });
    verify->setChecked(settings->verifyAfterWriting());
    check.setVerify(verify->isChecked());
    connect(verify, &QCheckBox::clicked, this, [this](bool on) {
        settings->setVerifyAfterWriting(on);
        settings->sync();
    });
    // Last: the controller learns of the write buttons' clicks after every
    // group's own click handler, to know which single write it waits to see
    // confirmed.
    QSet<QAbstractButton*> watched;
    for (const auto& [id, writer] : connection->writers()) {
        for (const char* name : {writer.button(false), writer.button(true)}) {
            auto* button = name ? findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
            if (button == nullptr || watched.contains(button))
                continue;
            watched.insert(button);
            connect(button, &QAbstractButton::clicked, connection, [c = connection, id = id] {
                c->writeButtonClicked(id);
            });
        }
    }
}
