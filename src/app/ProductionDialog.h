#pragma once
// TProductionDialog: "Program several units" — the production run in the
// window, on one adapter or several side by side. The technician ticks the
// ports (the adapters of the expected kind that are plugged in, the main
// window's port, any other added by hand), chooses a template, an output
// folder and whether to read back what was written, presses Start, and then
// only swaps units. Each port has a row: its unit, its step and its last
// result, large and in colour, with the units it has done; every unit gets a
// row in the list below (and in production.csv).
//
// The run's sessions are its own (one per port, no window). While it runs
// the main window holds no port: it shows the unit of the port row selected
// here, read-only, and gets back what it showed before when the run ends.

#include "app/ProductionRun.h"
#include "app/ProductionStation.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class TFormMain;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

class TProductionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TProductionDialog(TFormMain& form);
    ~TProductionDialog() override;

    // The run under way, or the last one (null before the first start).
    TProductionStation* station() const { return m_station; }
    // A run is under way (or waits for the main window to let go of its port).
    bool running() const;

    QLineEdit* templateEdit() const { return m_template; }
    QLineEdit* outputEdit() const { return m_output; }
    QCheckBox* verifyBox() const { return m_verify; }
    // The ports offered, each with its tick box; a path typed into portEdit
    // is added with addPortButton (to the running run while one runs).
    QListWidget* portList() const { return m_portList; }
    QLineEdit* portEdit() const { return m_portEdit; }
    QPushButton* addPortButton() const { return m_addPort; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* againButton() const { return m_again; }
    // What the run as a whole says: why it cannot start, that it stops, ended.
    QLabel* resultLabel() const { return m_result; }
    QLabel* countsLabel() const { return m_counts; }
    QLabel* historyStateLabel() const { return m_historyState; }
    // One row per port of the run (the port index is the row).
    QTableWidget* portTable() const { return m_portTable; }
    // One row per unit recorded, the newest on top.
    QTableWidget* table() const { return m_table; }

    // The ticked ports, in the list's order.
    QStringList tickedPorts() const;
    // The list of ports anew: the adapters plugged in now, the main window's
    // port and the ports added by hand; ticks given before are kept.
    void refreshPorts();

    // The texts in the window's language (also after a language change).
    void retranslate();

    // Table columns.
    enum PortColumn { PortColPort, PortColUnit, PortColStep, PortColResult, PortColDone, PortColCount };
    enum UnitColumn { ColTime, ColSerial, ColFirmware, ColPackage, ColResult, ColPort, ColCount };

protected:
    // The main window does not close while a run is on: the run stops after
    // its current units instead (as closing this dialog does).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape does not hide the dialog while a run is under way.
    void reject() override;

private:
    class WindowView;
    // What the dialog knows of a port beyond its row.
    struct PortState {
        bool unitUnderWay = false; // between unitStarted and unitRecorded
        bool again = false;        // the unit on the adapter may be programmed once more
        bool ended = false;
    };

    void startClick();
    void addPortClick();
    void startStation(const TProductionRun::Settings& settings, const QStringList& ports);
    void connectStation();
    void endRun();
    // Start goes on once the main window's connection has ended.
    void lookAtWindow();
    void cancelWaitForWindow();
    void addToList(const QString& path, bool ticked);
    void ensurePortRows();
    void portSelected(int index);
    int selectedPort() const;
    void setCell(int row, int column, const QString& text);
    void setResultCell(int row, const QString& text, bool ok, const QString& detail);
    void onWaiting(int index, bool same, const QString& serial);
    void onUnitStarted(int index, const TUnitRound::Identity& identity);
    void onPhase(int index, TUnitRound::Phase phase);
    void onRecorded(int index, const TProductionRun::Record& record);
    void onPortEnded(int index, const QString& error);
    void updateAgain();
    void showResult(const QString& text, const QColor& colour);
    void showCounts();
    void addRow(const TProductionRun::Record& record);
    QString resultText(TUnitRound::Result result) const;
    void setRunning(bool running);
    QString text(const char* key, const char* english) const;

    TFormMain& m_form;
    TProductionStation* m_station = nullptr;
    std::vector<PortState> m_ports;
    // The main window while a run is on.
    std::unique_ptr<WindowView> m_view;
    // Start waits for the main window's connection to end.
    QTimer* m_windowWait = nullptr;
    int m_windowWaitLooks = 0;
    TProductionRun::Settings m_pendingSettings;
    QStringList m_pendingPorts;
    // Ports the technician added by hand (kept over a refresh).
    QStringList m_addedPorts;

    QLineEdit* m_template = nullptr;
    QLineEdit* m_output = nullptr;
    QPushButton* m_browseTemplate = nullptr;
    QPushButton* m_browseOutput = nullptr;
    QCheckBox* m_verify = nullptr;
    QLabel* m_portsLabel = nullptr;
    QListWidget* m_portList = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QPushButton* m_addPort = nullptr;
    QPushButton* m_refreshPorts = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_again = nullptr;
    QLabel* m_templateLabel = nullptr;
    QLabel* m_outputLabel = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_counts = nullptr;
    // The shared history's state (hidden without a shared server): while it
    // is away, serial numbers programmed at other stations are not checked.
    QLabel* m_historyState = nullptr;
    void showHistoryState();
    QTableWidget* m_portTable = nullptr;
    QTableWidget* m_table = nullptr;
};
