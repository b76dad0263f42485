#pragma once
// TProductionDialog: "Program several units" — the production run in the
// window. The technician chooses a template, an output folder and whether to
// read back what was written, presses Start, and then only swaps units: each
// result is shown large and in colour with the running counts, and every unit
// gets a row in the list (and in production.csv).

#include "app/ProductionRun.h"

#include <QDialog>

class TFormMain;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TProductionDialog : public QDialog {
    Q_OBJECT
public:
    explicit TProductionDialog(TFormMain& form);

    TProductionRun* run() const { return m_run; }
    QLineEdit* templateEdit() const { return m_template; }
    QLineEdit* outputEdit() const { return m_output; }
    QCheckBox* verifyBox() const { return m_verify; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* againButton() const { return m_again; }
    QLabel* resultLabel() const { return m_result; }
    QLabel* countsLabel() const { return m_counts; }
    QTableWidget* table() const { return m_table; }

    // The texts in the window's language (also after a language change).
    void retranslate();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void startClick();
    void showResult(const QString& text, const QColor& colour);
    void showCounts();
    void addRow(const TProductionRun::Record& record);
    void setRunning(bool running);
    QString text(const char* key, const char* english) const;

    TFormMain& m_form;
    TProductionRun* m_run = nullptr;
    QLineEdit* m_template = nullptr;
    QLineEdit* m_output = nullptr;
    QPushButton* m_browseTemplate = nullptr;
    QPushButton* m_browseOutput = nullptr;
    QCheckBox* m_verify = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_again = nullptr;
    QLabel* m_templateLabel = nullptr;
    QLabel* m_outputLabel = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_counts = nullptr;
    QTableWidget* m_table = nullptr;
};
