/*
 * Programs units on several ports at once through a TProductionStation, with one row per port in a
 * live table and one row per recorded unit in a table below it. Start first makes the main window
 * let go of its own connection: startClick refuses while the window has work pending, unchecks its
 * Start button and lets a timer poll lookAtWindow until that connection is idle. Only then does
 * startStation build the station and a WindowView, which disables the window and mirrors the model
 * of the selected port's session. The station's signals update the per-port state in m_ports and
 * the table cells, and its finished signal leads to endRun, which gives the window back what it
 * showed before. Closing the dialog or the main window during a run only asks the station to stop
 * after the units under way.
 */
#include "app/ProductionDialog.h"
#include "app/BatchRun.h"
#include "app/HistoryDialog.h"
#include "app/ProgramSettings.h"
#include "app/UnitMain.h"
#include "config/ConfigDocument.h"
#include "connection/Connection.h"
#include "history/UnitHistory.h"
#include "model/UnitModel.h"
#include "session/UnitSession.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {
// Background colours of the result cells and the banner. showResult writes black text on kYellow
// or white and white text on any other colour, so these must stay dark or light enough for that
// choice.
const QColor kGreen(0x2e, 0xa0, 0x43);
const QColor kRed(0xd0, 0x30, 0x30);
const QColor kYellow(0xf0, 0xc0, 0x20);

// How often and how long Start looks whether the main window's connection
// has ended (the unit answers the disconnect within the answer time-out).
constexpr int kWindowWaitStepMs = 100;
// With a 100 ms step, 100 looks give the main window about ten seconds to end its connection
// before Start gives up.
constexpr int kWindowWaitLooks = 100;

// Only a verified or a written unit counts as good and is shown green; every other result, a
// duplicate serial included, is shown red.
bool isGood(TUnitRound::Result result) {
    return result == TUnitRound::Result::Verified || result == TUnitRound::Result::Written;
}

// The result column keeps its green or red in the selected row too: the
// selection shows in the other cells.
class KeepColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Clearing the selected and focus states before the base paint keeps the item's own background
    // brush from being covered by the selection colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

} // namespace

// ------------------------------------------------------------------ the main window during a run

// The main window while a run is on: its own connection has ended, its
// parameter pages, Start, read and write and the file commands are off, and
// it shows the unit of one port's session as that session's model changes,
// the way it shows a unit's answer. restore() gives it back what it showed
// before (values, marks, the unit's identity, the status) and makes it usable
// again.
class TProductionDialog::WindowView : public QObject {
public:
    // Everything restore() gives back is copied here, before anything is disabled or followed, so
    // the snapshot is what the window showed before the run.
    explicit WindowView(TFormMain& form) : m_form(form) {
        const model::CUnitModel& unit = *form.unitModel_;
        for (std::size_t row = 0; row < config::kElementCount; ++row)
            m_values[row] = unit.value(row);
        m_marks = unit.markedGroups();
        m_identity = unit.identity();
        m_status = form.ui.EditStatusBar->text();
        m_statusColour = form.statusColour();

        // The parameter pages (their contents: the tabs stay selectable, so
        // every value can be looked at), and on the port page the port with
        // Start, read and write, and the view switch.
        disable(form.ui.GroupBoxPort, false);
        // Both groups go grey (readable false) because they hold buttons rather than values to
        // read.
        disable(form.ui.GroupBoxView, false);
        QTabWidget* pages = form.ui.PageControlMain;
        for (int i = 0; i < pages->count(); ++i) {
            QWidget* page = pages->widget(i);
            // The port page is skipped: its port and view groups were handled just above, with
            // grey buttons.
            if (page == form.ui.TabSheetPC_COM)
                continue;
            // A page inside a scroll area has its inner widget disabled, not the page, so the
            // scroll area itself stays enabled and every value can still be scrolled to.
            auto* area = page->findChild<QScrollArea*>();
            disable(area != nullptr && area->widget() != nullptr ? area->widget() : page, true);
        }
        // Each action is kept with the enabled state it has now, so restore() gives back exactly
        // that state and not simply true.
        for (QAction* a : {form.ui.TemplateLaden, form.ui.KonfigLaden, form.ui.Speichernunter})
            m_actions.emplace_back(a, a->isEnabled());
        lockFileCommands();
    }

    // Loading into or saving from the window would mix its own file with the
    // unit it shows. (Again after a language change, which rebuilds the
    // recent files.)
    void lockFileCommands() {
        // The QPointer is null if the action was deleted in the meantime; such an action is
        // skipped.
        for (auto& [action, enabled] : m_actions)
            if (action)
                action->setEnabled(false);
        // The recent files menu is locked as a whole; its own entries are not touched.
        if (m_form.RecentFilesMenu)
            m_form.RecentFilesMenu->setEnabled(false);
    }

    // Shows the unit of session (on port) from now on.
    void follow(CUnitSession* session, const QString& port) {
        // Connections from the model followed before are cut first, so at most one session's model
        // feeds the window at a time.
        if (m_source != nullptr)
            disconnect(m_source, nullptr, this, nullptr);
        // A null session only stops the following; restore() uses this to drop the source before
        // putting the saved values back.
        m_source = session != nullptr ? &session->model() : nullptr;
        if (m_source == nullptr)
            return;
        connect(m_source, &model::CUnitModel::valueChanged, this,
                [this](int row) { copyRow(static_cast<std::size_t>(row)); });
        connect(m_source, &model::CUnitModel::identityChanged, this,
                [this] { m_form.unitModel_->setIdentity(m_source->identity()); });
        // Every row is copied at once, so the window matches the session right away rather than
        // only after its next change.
        for (std::size_t row = 0; row < config::kElementCount; ++row)
            copyRow(row);
        m_form.unitModel_->setIdentity(m_source->identity());
        m_form.setStatus(m_form.programText("txtProdWindowShows",
                                            "Program several units: the window shows the unit on %1 (read-only)")
                             .arg(port),
                         StatusColour::Yellow);
    }

    void restore() {
        // Following stops first, so a late change signal from the session cannot overwrite the
        // values restored below.
        follow(nullptr, QString());
        model::CUnitModel& unit = *m_form.unitModel_;
        for (std::size_t row = 0; row < config::kElementCount; ++row)
            show(row, m_values[row]);
        unit.setIdentity(m_identity);
        // The marks last: showing the values runs the window's rules, which
        // touch the write buttons.
        unit.clearMarks();
        for (const std::string& group : m_marks)
            unit.setMarked(group, true);
        // Parts whose widget has been deleted are skipped. A part with its own palette gets it
        // back; any other gets an empty QPalette, so it takes its parent's palette again.
        for (Part& part : m_disabled) {
            if (!part.widget)
                continue;
            part.widget->setPalette(part.ownPalette ? part.palette : QPalette());
            part.widget->setEnabled(true);
        }
        for (auto& [action, enabled] : m_actions)
            if (action)
                action->setEnabled(enabled);
        // The recent files menu has no saved state in m_actions; it is rebuilt here instead.
        m_form.rebuildRecentMenu();
        m_form.setStatus(m_status, m_statusColour);
    }

private:
    // Off for the run. One disabled on its own stays so; the others are
    // given back. readable: the values and their captions stay as dark as in
    // an enabled field (they are there to be read); buttons go grey.
    void disable(QWidget* w, bool readable) {
        // WA_ForceDisabled is set only on a widget disabled on its own; it is not recorded, so
        // restore() never enables it.
        if (w->testAttribute(Qt::WA_ForceDisabled))
            return;
        // Whether the widget had its own palette is read before setPalette below, which would set
        // WA_SetPalette on it.
        m_disabled.push_back(Part{w, w->testAttribute(Qt::WA_SetPalette), w->palette()});
        if (readable) {
            QPalette palette = w->palette();
            // The active Text and WindowText colours are copied into the disabled colour group, so
            // the disabled values look like those of an enabled field.
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText})
                palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
            w->setPalette(palette);
        }
        w->setEnabled(false);
    }

    // Runs for each valueChanged of the followed model, with the row it reports, and once for
    // every row in follow().
    void copyRow(std::size_t row) { show(row, m_source->value(row)); }

    // As a decoder shows a unit's answer: taken as it is, with the window's
    // rules that would change other options held back.
    void show(std::size_t row, const model::Value& value) {
        // std::exchange sets showingAnswer and keeps the previous value, which is put back
        // afterwards, so a call made while an answer is already being shown leaves the flag as it
        // found it.
        const bool showing = std::exchange(m_form.showingAnswer, true);
        m_form.unitModel_->set(row, value, model::Origin::Unit);
        m_form.showingAnswer = showing;
    }

    TFormMain& m_form;
    model::CUnitModel* m_source = nullptr;
    // One saved value per configuration element, indexed by the same row as the model.
    std::array<model::Value, config::kElementCount> m_values;
    std::vector<std::string> m_marks;
    model::Identity m_identity;
    QString m_status;
    StatusColour m_statusColour = StatusColour::Window;
    // A part of the window disabled for the run, with the palette it had
    // (its own, or its parent's).
    struct Part {
        QPointer<QWidget> widget;
        bool ownPalette = false;
        QPalette palette;
    };
    // Only the parts this view disabled itself; restore() enables exactly these.
    std::vector<Part> m_disabled;
    // Each file action with its enabled state at the start of the run.
    std::vector<std::pair<QPointer<QAction>, bool>> m_actions;
};

// ------------------------------------------------------------------ the dialog

TProductionDialog::TProductionDialog(TFormMain& form) : QDialog(&form), m_form(form) {
    setObjectName(QStringLiteral("ProductionDialog"));
    // Not modal, so the main window stays visible and its parameter tabs can still be browsed
    // while the run is on.
    setModal(false);

    m_templateLabel = new QLabel(this);
    m_template = new QLineEdit(this);
    m_template->setObjectName(QStringLiteral("ProductionTemplate"));
    m_browseTemplate = new QPushButton(this);
    m_outputLabel = new QLabel(this);
    m_output = new QLineEdit(this);
    m_output->setObjectName(QStringLiteral("ProductionOutput"));
    m_browseOutput = new QPushButton(this);
    m_verify = new QCheckBox(this);
    m_verify->setObjectName(QStringLiteral("ProductionVerify"));
    m_verify->setChecked(true);

    m_portsLabel = new QLabel(this);
    m_portList = new QListWidget(this);
    m_portList->setObjectName(QStringLiteral("ProductionPorts"));
    // Room for about five port names, plus a few pixels for the frame.
    m_portList->setMaximumHeight(fontMetrics().height() * 5 + 8);
    m_portEdit = new QLineEdit(this);
    m_portEdit->setObjectName(QStringLiteral("ProductionPortPath"));
    m_addPort = new QPushButton(this);
    m_addPort->setObjectName(QStringLiteral("ProductionAddPort"));
    m_refreshPorts = new QPushButton(this);
    m_refreshPorts->setObjectName(QStringLiteral("ProductionRefreshPorts"));
    auto* portButtons = new QVBoxLayout;
    portButtons->addWidget(m_refreshPorts);
    portButtons->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(m_templateLabel, 0, 0);
    grid->addWidget(m_template, 0, 1);
    grid->addWidget(m_browseTemplate, 0, 2);
    grid->addWidget(m_outputLabel, 1, 0);
    grid->addWidget(m_output, 1, 1);
    grid->addWidget(m_browseOutput, 1, 2);
    grid->addWidget(m_verify, 2, 1, 1, 2);
    grid->addWidget(m_portsLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(m_portList, 3, 1);
    grid->addLayout(portButtons, 3, 2);
    grid->addWidget(m_portEdit, 4, 1);
    grid->addWidget(m_addPort, 4, 2);
    grid->setColumnStretch(1, 1);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("ProductionResult"));
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setWordWrap(true);
    QFont message = m_result->font();
    message.setPointSizeF(message.pointSizeF() * 1.4);
    message.setBold(true);
    m_result->setFont(message);
    // At least two lines of the enlarged bold font, so a wrapped message fits without the layout
    // jumping.
    m_result->setMinimumHeight(QFontMetrics(message).height() * 2 + 8);
    // Without auto-fill, the Window colour that showResult sets in the palette would not be
    // painted as the background.
    m_result->setAutoFillBackground(true);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("ProductionCounts"));
    m_counts->setAlignment(Qt::AlignCenter);
    QFont counts = m_counts->font();
    counts.setPointSizeF(counts.pointSizeF() * 1.4);
    m_counts->setFont(counts);

    m_historyState = new QLabel(this);
    m_historyState->setObjectName(QStringLiteral("ProductionHistoryState"));
    m_historyState->setWordWrap(true);
    m_historyState->hide();
    // The history line below the counts is only ever shown when a unit history is installed; it is
    // refreshed whenever the shared history changes.
    if (history::CUnitHistory* history = history::CUnitHistory::installed())
        connect(history, &history::CUnitHistory::sharedChanged, this, &TProductionDialog::showHistoryState);

    // One row per port: what a technician watches from a step away.
    m_portTable = new QTableWidget(0, PortColCount, this);
    m_portTable->setObjectName(QStringLiteral("ProductionPortTable"));
    m_portTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_portTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_portTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_portTable->verticalHeader()->setVisible(false);
    QFont rowFont = m_portTable->font();
    rowFont.setPointSizeF(rowFont.pointSizeF() * 1.15);
    m_portTable->setFont(rowFont);
    // Each port row is two text lines high so it can be read from a step away.
    m_portTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(rowFont).height() * 2 + 10);
    m_portTable->setItemDelegateForColumn(PortColResult, new KeepColourDelegate(m_portTable));
    QHeaderView* portHeader = m_portTable->horizontalHeader();
    portHeader->setSectionResizeMode(PortColPort, QHeaderView::ResizeToContents);
    portHeader->setSectionResizeMode(PortColUnit, QHeaderView::ResizeToContents);
    portHeader->setSectionResizeMode(PortColStep, QHeaderView::Stretch);
    portHeader->setSectionResizeMode(PortColResult, QHeaderView::Stretch);
    portHeader->setSectionResizeMode(PortColDone, QHeaderView::ResizeToContents);
    // Minimum height: two port rows plus the header plus a small margin.
    m_portTable->setMinimumHeight(m_portTable->verticalHeader()->defaultSectionSize() * 2 +
                                  portHeader->sizeHint().height() + 6);

    m_table = new QTableWidget(0, ColCount, this);
    m_table->setObjectName(QStringLiteral("ProductionTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Every column fits its contents except the result column, which takes the width left over.
    m_table->horizontalHeader()->setSectionResizeMode(ColResult, QHeaderView::Stretch);

    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("ProductionStart"));
    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("ProductionStop"));
    m_again = new QPushButton(this);
    m_again->setObjectName(QStringLiteral("ProductionAgain"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(m_again);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(m_result);
    // The stretch factors 2 and 3 share extra height between the port table and the table of
    // recorded units.
    layout->addWidget(m_portTable, 2);
    layout->addWidget(m_counts);
    layout->addWidget(m_historyState);
    layout->addWidget(m_table, 3);
    resize(900, 720);

    // The timer is only started by startClick; while it is active the dialog counts as running.
    m_windowWait = new QTimer(this);
    m_windowWait->setInterval(kWindowWaitStepMs);

    connect(m_browseTemplate, &QPushButton::clicked, this, [this] {
        // The dialog opens at the path in the field; a cancelled dialog returns an empty path,
        // which leaves the field as it was.
        const QString path = QFileDialog::getOpenFileName(this, m_templateLabel->text(), m_template->text(),
                                                          QStringLiteral("XML (*.xml);;* (*)"));
        if (!path.isEmpty())
            m_template->setText(path);
    });
    connect(m_browseOutput, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, m_outputLabel->text(), m_output->text());
        if (!dir.isEmpty())
            m_output->setText(dir);
    });
    connect(m_refreshPorts, &QPushButton::clicked, this, &TProductionDialog::refreshPorts);
    connect(m_addPort, &QPushButton::clicked, this, &TProductionDialog::addPortClick);
    connect(m_portEdit, &QLineEdit::returnPressed, this, &TProductionDialog::addPortClick);
    // While a run is on, a port of the list is added to it from the field.
    connect(m_portList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_station != nullptr && m_station->running())
            m_portEdit->setText(item->text());
    });
    connect(m_start, &QPushButton::clicked, this, &TProductionDialog::startClick);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        // Stop during the wait for the main window only cancels that wait; no station has been
        // started yet.
        if (m_windowWait->isActive()) {
            cancelWaitForWindow();
            return;
        }
        if (m_station == nullptr || !m_station->running())
            return;
        m_station->stop();
        // stop() may let units under way finish, so the station can still be running afterwards;
        // the banner then says the run is stopping.
        if (m_station->running())
            showResult(text("txtProdStopping", "Stopping after this unit…"), kYellow);
    });
    connect(m_again, &QPushButton::clicked, this, [this] {
        const int index = selectedPort();
        if (m_station == nullptr || index < 0)
            return;
        // The flag is cleared before programAgain, so the Again button is disabled at once and
        // cannot be pressed twice for the same unit.
        m_ports[static_cast<std::size_t>(index)].again = false;
        updateAgain();
        m_station->programAgain(index);
    });
    connect(m_portTable, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { portSelected(row); });
    connect(m_windowWait, &QTimer::timeout, this, &TProductionDialog::lookAtWindow);
    retranslate();
    // The initial button state is that of no run, and the counts start at zero because there is no
    // station yet.
    setRunning(false);
    showCounts();
    // The choices of the last run.
    if (m_form.settings) {
        // The template, output folder and verify choice saved by the last startClick are put back.
        const auto choice = m_form.settings->productionChoice();
        m_template->setText(choice.templatePath);
        m_output->setText(choice.outputDir);
        m_verify->setChecked(choice.verify);
    }
    refreshPorts();
    // The filter lets eventFilter intercept the main window's close while a run is on.
    m_form.installEventFilter(this);
}

TProductionDialog::~TProductionDialog() {
    // The window goes too (the dialog is its child): it is not given back
    // anything, only no longer followed; then the ports close.
    m_view.reset();
    if (m_station != nullptr) {
        // Disconnecting before the delete keeps any signal the station sends while it is destroyed
        // from reaching this dialog's slots.
        disconnect(m_station, nullptr, this, nullptr);
        delete m_station;
    }
}

QString TProductionDialog::text(const char* key, const char* english) const {
    return m_form.programText(key, english);
}

bool TProductionDialog::running() const {
    // The wait for the main window counts as running too, so Start, reject, close and the port
    // list treat it like a run under way.
    return m_windowWait->isActive() || (m_station != nullptr && m_station->running());
}

void TProductionDialog::retranslate() {
    setWindowTitle(text("txtProdTitle", "Program several units"));
    m_templateLabel->setText(text("txtProdTemplate", "Template:"));
    m_outputLabel->setText(text("txtProdOutput", "Output folder:"));
    m_browseTemplate->setText(text("txtProdBrowse", "Browse…"));
    m_browseOutput->setText(text("txtProdBrowse", "Browse…"));
    m_verify->setText(text("txtProdVerify", "Read back what was written (verify)"));
    m_portsLabel->setText(text("txtProdPorts", "Ports:"));
    m_portEdit->setPlaceholderText(text("txtProdPortHint", "Another port, e.g. /dev/ttyUSB3"));
    m_addPort->setText(text("txtProdAddPort", "Add port"));
    m_refreshPorts->setText(text("txtProdRefreshPorts", "Refresh"));
    m_start->setText(text("txtProdStart", "Start"));
    m_stop->setText(text("txtProdStop", "Stop"));
    m_again->setText(text("txtProdAgain", "Program this unit again"));
    // The header labels must stay in the order of the PortCol columns; the second list follows the
    // Col columns the same way.
    m_portTable->setHorizontalHeaderLabels({text("txtProdColPort", "Port"), text("txtProdColUnit", "Unit"),
                                            text("txtProdColStep", "Step"), text("txtProdColResult", "Result"),
                                            text("txtProdColDone", "Done")});
    m_table->setHorizontalHeaderLabels({text("txtProdColTime", "Time"), text("txtProdColSerial", "Serial number"),
                                        text("txtProdColFirmware", "Firmware"),
                                        text("txtProdColPackage", "Feature package"),
                                        text("txtProdColResult", "Result"), text("txtProdColPort", "Port")});
    // Counts and the history line hold translated text too, so they are rebuilt with the new
    // language.
    showCounts();
    showHistoryState();
    if (m_view)
        m_view->lockFileCommands();
}

void TProductionDialog::showHistoryState() {
    history::CUnitHistory* history = history::CUnitHistory::installed();
    // The line is hidden both when no history is installed and when the history reports nothing to
    // show.
    if (!history || history->sharedShown().isEmpty()) {
        m_historyState->hide();
        return;
    }
    // When the shared history is offline, a warning is appended and the whole line turns bold red.
    const bool away = history->sharedState() == history::CUnitHistory::Shared::Offline;
    QString line = HistoryStateText(m_form, *history);
    if (away)
        line += QStringLiteral(" - ") + text("txtProdHistoryAway",
                                             "serial numbers programmed at other stations are not checked meanwhile");
    m_historyState->setText(line);
    m_historyState->setStyleSheet(away ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
    m_historyState->show();
}

void TProductionDialog::setRunning(bool running) {
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    // While running, the run's template, output, verify choice and port list cannot be changed;
    // the port field and Add port stay usable, so ports can join the run.
    for (QWidget* w : {static_cast<QWidget*>(m_template), static_cast<QWidget*>(m_output),
                       static_cast<QWidget*>(m_browseTemplate), static_cast<QWidget*>(m_browseOutput),
                       static_cast<QWidget*>(m_verify), static_cast<QWidget*>(m_portList)})
        w->setEnabled(!running);
    // The Again button depends on the running state as well, so it is re-evaluated here.
    updateAgain();
}

// ------------------------------------------------------------------ ports

void TProductionDialog::showEvent(QShowEvent* event) {
    // The port list is only refreshed when no run is on, so during a run it keeps the ports it was
    // started with.
    if (!running())
        refreshPorts();
    QDialog::showEvent(event);
}

QStringList TProductionDialog::tickedPorts() const {
    QStringList ports;
    // Ports come back in the order of the list, which is the order they are handed to the station.
    for (int i = 0; i < m_portList->count(); ++i)
        if (m_portList->item(i)->checkState() == Qt::Checked)
            ports << m_portList->item(i)->text();
    return ports;
}

void TProductionDialog::addToList(const QString& path, bool ticked) {
    for (int i = 0; i < m_portList->count(); ++i) {
        // A path already in the list is not added twice; ticked only ever sets its check, never
        // clears it.
        if (m_portList->item(i)->text() == path) {
            if (ticked)
                m_portList->item(i)->setCheckState(Qt::Checked);
            return;
        }
    }
    auto* item = new QListWidgetItem(path, m_portList);
    // Checkable but not editable, so the port name in the list cannot be changed by hand.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TProductionDialog::refreshPorts() {
    QHash<QString, bool> ticks;
    for (int i = 0; i < m_portList->count(); ++i)
        ticks.insert(m_portList->item(i)->text(), m_portList->item(i)->checkState() == Qt::Checked);
    // The list joins the expected adapters, the main window's port and the ports added by hand;
    // removeDuplicates keeps the first of each name.
    QStringList ports = ExpectedAdapters(m_form.highBaud);
    const QString windowPort = m_form.ui.ComboBoxComPort->currentText().trimmed();
    if (!windowPort.isEmpty())
        ports << windowPort;
    ports << m_addedPorts;
    ports.removeDuplicates();
    m_portList->clear();
    // A port offered for the first time is ticked; one seen before keeps its tick.
    for (const QString& port : std::as_const(ports))
        addToList(port, ticks.value(port, true));
}

void TProductionDialog::addPortClick() {
    QString path = m_portEdit->text().trimmed();
    // With no run on, a port is only added to the list and remembered in m_addedPorts, so it
    // survives later refreshes; an empty field does nothing.
    if (m_station == nullptr || !m_station->running()) {
        if (path.isEmpty())
            return;
        addToList(path, true);
        if (!m_addedPorts.contains(path))
            m_addedPorts << path;
        m_portEdit->clear();
        return;
    }
    // While running: the path given, else the port of the selected row when
    // it has ended (its adapter plugged in again).
    if (path.isEmpty()) {
        const int index = selectedPort();
        // Example: with an empty field and a selected row whose port has ended, the row's own port
        // name is handed back to the station, for an adapter that was plugged in again.
        if (index >= 0 && m_ports[static_cast<std::size_t>(index)].ended)
            path = m_station->portName(index);
    }
    if (path.isEmpty())
        return;
    // A port the station refuses is not added to the list, and its error is shown in red.
    if (!m_station->addPort(path)) {
        showResult(m_station->error(), kRed);
        return;
    }
    addToList(path, true);
    if (!m_addedPorts.contains(path))
        m_addedPorts << path;
    m_portEdit->clear();
    // A port new to the station gets a table row and a PortState here.
    ensurePortRows();
    // Every row of the station with this name is marked as no longer ended, since a port added
    // again may already have a row from before.
    for (int i = 0; i < m_station->portCount(); ++i) {
        if (m_station->portName(i) == path) {
            m_ports[static_cast<std::size_t>(i)].ended = false;
            setCell(i, PortColStep, text("txtProdWaiting", "Connect the next unit"));
        }
    }
    showResult(text("txtProdPortAdded", "%1 is programming too").arg(path), QColor(Qt::white));
    updateAgain();
}

// ------------------------------------------------------------------ start and end

void TProductionDialog::startClick() {
    if (running())
        return;
    // The settings are saved before the ports are checked, so even a refused start remembers the
    // choices made.
    TProductionRun::Settings settings;
    settings.templatePath = m_template->text().trimmed();
    settings.outputDir = m_output->text().trimmed();
    settings.verify = m_verify->isChecked();
    if (m_form.settings) {
        m_form.settings->setProductionChoice({settings.templatePath, settings.outputDir, settings.verify});
        m_form.settings->sync();
    }
    const QStringList ports = tickedPorts();
    if (ports.isEmpty()) {
        showResult(text("txtProdNoPort", "Tick at least one port."), kRed);
        return;
    }
    // The main window must not hold a port while the run's sessions program.
    // Connected with nothing to lose, it lets go of its unit here (as its
    // Start button would); a write under way or changes not yet written are
    // the technician's to finish first.
    const CConnection& connection = *m_form.connection;
    // The window counts as holding a port if its Start button is checked or its connection is not
    // idle.
    if (m_form.ui.SpeedButtonStart->isChecked() || connection.state() != Conn::Idle) {
        // A busy connection, write steps still left or a read-back under way refuse the start;
        // nothing has been changed yet, so the technician can simply press Start again.
        if (connection.state() == Conn::Busy || connection.writeAllStepsLeft() != 0 || connection.readingBack()) {
            showResult(text("txtProdWindowBusy",
                            "The main window is busy with its unit: wait until it has finished, then start again."),
                       kRed);
            return;
        }
        // Marked groups are changes not yet written; ending the connection now would leave them
        // unwritten on the unit, so the start is refused instead.
        if (!m_form.writeMarks().markedGroups().empty()) {
            showResult(text("txtProdWindowUnwritten",
                            "The main window has changes not yet written to its unit: write them, or end its "
                            "connection with its Start button, then start again."),
                       kRed);
            return;
        }
        // Unchecking Start ends the window's connection as its Start button would; the timer below
        // waits for that to finish.
        m_form.ui.SpeedButtonStart->setChecked(false);
    }
    // The settings and ports are kept for lookAtWindow, which starts the station only once the
    // window has let go.
    m_pendingSettings = settings;
    m_pendingPorts = ports;
    m_windowWaitLooks = 0;
    m_windowWait->start();
    setRunning(true);
    showResult(text("txtProdReleasing", "Ending the main window's connection…"), kYellow);
    // Mostly the window was not connected: no need to wait a step.
    lookAtWindow();
}

void TProductionDialog::lookAtWindow() {
    const CConnection& connection = *m_form.connection;
    // All four must hold: Start unchecked, connection idle, no exchange open and the connection
    // not asleep; only then is the port free for the station.
    if (!m_form.ui.SpeedButtonStart->isChecked() && connection.state() == Conn::Idle &&
        connection.exchange() == nullptr && !connection.asleep()) {
        m_windowWait->stop();
        startStation(m_pendingSettings, m_pendingPorts);
    } else if (++m_windowWaitLooks >= kWindowWaitLooks) {
        cancelWaitForWindow();
        showResult(text("txtProdWindowNotReleased",
                        "The main window's connection did not end: end it with its Start button, then start again."),
                   kRed);
    }
}

void TProductionDialog::cancelWaitForWindow() {
    m_windowWait->stop();
    setRunning(false);
    // An empty text on white clears the banner.
    showResult(QString(), QColor(Qt::white));
}

void TProductionDialog::startStation(const TProductionRun::Settings& settings, const QStringList& ports) {
    // The sessions of the run have the window's settings.
    CHeadlessFront::Settings base;
    // The run's sessions take the language, variant, baud choice and sleeper from the main window.
    base.languageCode = m_form.languageCode;
    base.variant = m_form.variantName;
    base.highBaud = m_form.highBaud;
    base.sleeper = m_form.sleeper;
    // A station left from the previous run is replaced; disconnecting first keeps its signals from
    // reaching the new run's slots.
    if (m_station != nullptr) {
        disconnect(m_station, nullptr, this, nullptr);
        delete m_station;
    }
    m_station = new TProductionStation(base, this);
    connectStation();
    // The port states and both tables start empty for each run, so the rows of the previous run
    // go.
    m_ports.clear();
    m_portTable->setRowCount(0);
    m_table->setRowCount(0);
    setRunning(true);
    // A start the station refuses ends the run at once: the error goes into the banner, and no
    // WindowView is made, so the main window stays as the wait left it.
    if (!m_station->start(settings, ports)) {
        setRunning(false);
        showResult(m_station->error(), kRed);
        showCounts();
        return;
    }
    ensurePortRows();
    // The window view is made only after the station has started, so its snapshot is taken with
    // the window's connection already ended.
    m_view = std::make_unique<WindowView>(m_form);
    // The first port is selected and followed at once, so the window shows a unit from the start
    // of the run.
    m_portTable->selectRow(0);
    portSelected(0);
    showResult(text("txtProdUnderWay", "Connect the units: swap each one when its row turns green"),
               QColor(Qt::white));
    showCounts();
}

void TProductionDialog::connectStation() {
    connect(m_station, &TProductionStation::waitingForUnit, this, &TProductionDialog::onWaiting);
    connect(m_station, &TProductionStation::unitStarted, this, &TProductionDialog::onUnitStarted);
    connect(m_station, &TProductionStation::phaseChanged, this, &TProductionDialog::onPhase);
    connect(m_station, &TProductionStation::unitRecorded, this, &TProductionDialog::onRecorded);
    connect(m_station, &TProductionStation::portEnded, this, &TProductionDialog::onPortEnded);
    connect(m_station, &TProductionStation::progress, this, [this](int index, const QString& line) {
        ensurePortRows();
        // The station's latest progress line becomes the tooltip of the port's step cell; a row
        // without an item is left alone.
        if (QTableWidgetItem* item = m_portTable->item(index, PortColStep))
            item->setToolTip(line);
    });
    connect(m_station, &TProductionStation::finished, this, &TProductionDialog::endRun);
}

void TProductionDialog::endRun() {
    // The window is restored before the view goes; the station itself is kept, so its counts and
    // rows stay on show after the run.
    if (m_view) {
        m_view->restore();
        m_view.reset();
    }
    setRunning(false);
    showResult(text("txtProdEnded", "Production run ended"), QColor(Qt::white));
    showCounts();
}

void TProductionDialog::closeEvent(QCloseEvent* event) {
    // Closing stops the run after the current units; the dialog goes when
    // it has ended.
    if (m_windowWait->isActive())
        cancelWaitForWindow();
    if (running()) {
        // The close is ignored while the station still runs; it has only been asked to stop.
        m_station->stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TProductionDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only a close of the main window during a run is intercepted; any other event passes through.
    if (watched == &m_form && event->type() == QEvent::Close && running()) {
        // Closing the window would cut the units on the adapters off half
        // way: the run ends after them, and the window stays.
        if (m_windowWait->isActive()) {
            // During the wait no units are on the adapters yet, so the wait is dropped and the
            // window's close goes ahead.
            cancelWaitForWindow();
            return QDialog::eventFilter(watched, event);
        }
        m_station->stop();
        if (m_station->running())
            showResult(text("txtProdStopping", "Stopping after this unit…"), kYellow);
        // The dialog is shown and raised, so the technician sees why the window did not close.
        show();
        raise();
        event->ignore();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TProductionDialog::reject() {
    // Escape and similar rejects do nothing while a run is on, so the dialog cannot be dismissed
    // half way.
    if (!running())
        QDialog::reject();
}

// ------------------------------------------------------------------ the rows of the ports

void TProductionDialog::ensurePortRows() {
    if (m_station == nullptr)
        return;
    // Rows are only ever added, one for each port the station has gained, and m_ports grows with
    // them, so row i, port i and m_ports[i] stay in step.
    while (m_portTable->rowCount() < m_station->portCount()) {
        const int row = m_portTable->rowCount();
        m_portTable->insertRow(row);
        m_ports.emplace_back();
        // Every cell gets an item, so setCell and setResultCell find one for each column of a row.
        for (int column = 0; column < PortColCount; ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignVCenter | (column == PortColDone || column == PortColResult
                                                           ? Qt::AlignHCenter
                                                           : Qt::AlignLeft));
            m_portTable->setItem(row, column, item);
        }
        setCell(row, PortColPort, m_station->portName(row));
        setCell(row, PortColDone, QStringLiteral("0"));
    }
}

void TProductionDialog::setCell(int row, int column, const QString& shown) {
    // A cell without an item, as before ensurePortRows, is silently skipped.
    if (QTableWidgetItem* item = m_portTable->item(row, column))
        item->setText(shown);
}

void TProductionDialog::setResultCell(int row, const QString& shown, bool ok, const QString& detail) {
    QTableWidgetItem* item = m_portTable->item(row, PortColResult);
    if (item == nullptr)
        return;
    item->setText(shown);
    item->setToolTip(detail);
    // The font starts again from the table's font each time, so a cleared result cell loses the
    // large bold font of the last result.
    QFont font = m_portTable->font();
    if (!shown.isEmpty()) {
        font.setPointSizeF(font.pointSizeF() * 1.35);
        font.setBold(true);
        // A shown result gets the enlarged bold font and a green or red background; an empty text
        // clears the background and the text colour.
        item->setBackground(ok ? kGreen : kRed);
        item->setForeground(QColor(Qt::white));
    } else {
        item->setBackground(QBrush());
        item->setForeground(QBrush());
    }
    item->setFont(font);
}

int TProductionDialog::selectedPort() const {
    const int row = m_portTable->currentRow();
    // -1 both when no row is current and when the current row has no PortState yet.
    return row >= 0 && row < static_cast<int>(m_ports.size()) ? row : -1;
}

void TProductionDialog::portSelected(int index) {
    // The window follows a port only while a run's view exists; outside a run a selection only
    // updates the Again button.
    if (m_view && m_station != nullptr && index >= 0 && index < m_station->portCount())
        m_view->follow(m_station->session(index), m_station->portName(index));
    updateAgain();
}

void TProductionDialog::onWaiting(int index, bool same, const QString& serial) {
    ensurePortRows();
    PortState& port = m_ports[static_cast<std::size_t>(index)];
    port.unitUnderWay = false;
    // same means the unit still on the adapter is the one just handled, so the technician is told
    // to swap it and may program it again.
    port.again = same;
    if (same) {
        setCell(index, PortColUnit, serial);
        setCell(index, PortColStep, text("txtProdSwapUnit", "Swap the unit"));
    } else {
        setCell(index, PortColStep, text("txtProdWaiting", "Connect the next unit"));
    }
    updateAgain();
}

void TProductionDialog::onUnitStarted(int index, const TUnitRound::Identity& identity) {
    ensurePortRows();
    PortState& port = m_ports[static_cast<std::size_t>(index)];
    port.unitUnderWay = true;
    // A unit just started cannot be programmed again until it is recorded.
    port.again = false;
    setCell(index, PortColUnit, identity.serial);
    setCell(index, PortColStep, text("txtProdStepReading", "reading"));
    // The result shown was the last unit's, not this one's.
    setResultCell(index, QString(), false, QString());
    updateAgain();
}

void TProductionDialog::onPhase(int index, TUnitRound::Phase phase) {
    ensurePortRows();
    // A unit turned away is looked at now and then (read and closed again):
    // only the steps of a unit being programmed are shown.
    if (!m_ports[static_cast<std::size_t>(index)].unitUnderWay)
        return;
    QString step;
    switch (phase) {
    case TUnitRound::Phase::Waiting:
        return;
    case TUnitRound::Phase::Reading:
        step = text("txtProdStepReading", "reading");
        break;
    case TUnitRound::Phase::Writing:
        step = text("txtProdStepWriting", "writing");
        break;
    case TUnitRound::Phase::Verifying:
        step = text("txtProdStepVerifying", "verifying");
        break;
    case TUnitRound::Phase::Closing:
        step = text("txtProdStepClosing", "saving");
        break;
    }
    setCell(index, PortColStep, step);
}

void TProductionDialog::onRecorded(int index, const TProductionRun::Record& record) {
    ensurePortRows();
    PortState& port = m_ports[static_cast<std::size_t>(index)];
    port.unitUnderWay = false;
    // A duplicate stays on the adapter: the technician may have it
    // programmed all the same.
    port.again = record.result == TUnitRound::Result::DuplicateSerial;
    setCell(index, PortColUnit, record.identity.serial);
    setCell(index, PortColStep, port.again ? text("txtProdSwapUnit", "Swap the unit")
                                           : text("txtProdWaiting", "Connect the next unit"));
    setResultCell(index, resultText(record.result), isGood(record.result), record.detail);
    // The Done cell shows the count of this port's run, not the station's total shown under the
    // table.
    setCell(index, PortColDone, QString::number(m_station->run(index)->counts().done));
    addRow(record);
    showCounts();
    updateAgain();
}

void TProductionDialog::onPortEnded(int index, const QString& error) {
    ensurePortRows();
    PortState& port = m_ports[static_cast<std::size_t>(index)];
    port.unitUnderWay = false;
    port.again = false;
    // An ended port can no longer be programmed again; addPortClick clears the flag when its port
    // is added back.
    port.ended = true;
    setCell(index, PortColStep, text("txtProdStepEnded", "ended"));
    // An error text goes into the result cell in red, with the same text as its tooltip; an empty
    // one keeps the last result shown.
    if (!error.isEmpty())
        setResultCell(index, error, false, error);
    updateAgain();
}

void TProductionDialog::updateAgain() {
    const int index = selectedPort();
    // Again is enabled only while the station runs, a row with state is selected, its unit may be
    // programmed again and its port has not ended.
    m_again->setEnabled(m_station != nullptr && m_station->running() && index >= 0 &&
                        m_ports[static_cast<std::size_t>(index)].again &&
                        !m_ports[static_cast<std::size_t>(index)].ended);
}

// ------------------------------------------------------------------ results and counts

void TProductionDialog::showResult(const QString& shown, const QColor& colour) {
    m_result->setText(shown);
    QPalette palette = m_result->palette();
    palette.setColor(QPalette::Window, colour);
    // The colour is compared exactly, so only kYellow and plain white get black text; any other
    // colour gets white text.
    palette.setColor(QPalette::WindowText, colour == kYellow || colour == QColor(Qt::white) ? Qt::black : Qt::white);
    m_result->setPalette(palette);
}

void TProductionDialog::showCounts() {
    // With no station yet, all counts show zero.
    const TProductionRun::Counts c = m_station != nullptr ? m_station->counts() : TProductionRun::Counts();
    m_counts->setText(text("txtProdCounts", "Done: %1    Failed: %2    Lost: %3")
                          .arg(c.done)
                          .arg(c.failed)
                          .arg(c.lost));
}

QString TProductionDialog::resultText(TUnitRound::Result result) const {
    switch (result) {
    case TUnitRound::Result::Verified:
        return text("txtProdVerified", "verified");
    case TUnitRound::Result::Written:
        return text("txtProdWritten", "written (not read back)");
    case TUnitRound::Result::VerifyFailed:
        return text("txtProdVerifyFailed", "verify failed");
    case TUnitRound::Result::UnitLost:
        return text("txtProdUnitLost", "unit lost");
    case TUnitRound::Result::NotWritten:
        return text("txtProdNotWritten", "not written");
    case TUnitRound::Result::Interrupted:
        return text("txtProdInterrupted", "interrupted");
    case TUnitRound::Result::DuplicateSerial:
        return text("txtProdDuplicateSerial", "duplicate serial");
    case TUnitRound::Result::FileRefused:
        return text("txtProdFileRefused", "file refused");
    case TUnitRound::Result::SaveFailed:
        return text("txtProdSaveFailed", "save failed");
    case TUnitRound::Result::ReadFailed:
        return text("txtProdReadFailed", "read failed");
    // Any result not listed above is shown as a refused write.
    default:
        return text("txtProdWriteRefused", "write refused");
    }
}

void TProductionDialog::addRow(const TProductionRun::Record& r) {
    // The newest unit on top.
    m_table->insertRow(0);
    QString result = resultText(r.result);
    // The record's detail, when it has one, is appended to the result text after a colon.
    if (!r.detail.isEmpty())
        result += QStringLiteral(": ") + r.detail;
    // The cells must stay in the order of the Col columns; only the result cell is coloured, green
    // for a good result and red otherwise.
    const QStringList cells{r.when, r.identity.serial, r.identity.firmware, r.identity.featurePackage, result, r.port};
    for (int i = 0; i < cells.size(); ++i) {
        auto* item = new QTableWidgetItem(cells[i]);
        if (i == ColResult)
            item->setForeground(isGood(r.result) ? kGreen : kRed);
        m_table->setItem(0, i, item);
    }
}
