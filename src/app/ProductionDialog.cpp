#include "app/ProductionDialog.h"
#include "app/ProgramSettings.h"
#include "app/UnitMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QColor kGreen(0x2e, 0xa0, 0x43);
const QColor kRed(0xd0, 0x30, 0x30);
const QColor kYellow(0xf0, 0xc0, 0x20);
} // namespace

TProductionDialog::TProductionDialog(TFormMain& form) : QDialog(&form), m_form(form) {
    setObjectName(QStringLiteral("ProductionDialog"));
    setModal(false);
    m_run = new TProductionRun(*form.session, this);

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

    auto* grid = new QGridLayout;
    grid->addWidget(m_templateLabel, 0, 0);
    grid->addWidget(m_template, 0, 1);
    grid->addWidget(m_browseTemplate, 0, 2);
    grid->addWidget(m_outputLabel, 1, 0);
    grid->addWidget(m_output, 1, 1);
    grid->addWidget(m_browseOutput, 1, 2);
    grid->addWidget(m_verify, 2, 1, 1, 2);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("ProductionResult"));
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setWordWrap(true);
    m_result->setMinimumHeight(90);
    QFont big = m_result->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    m_result->setFont(big);
    m_result->setAutoFillBackground(true);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("ProductionCounts"));
    m_counts->setAlignment(Qt::AlignCenter);
    QFont counts = m_counts->font();
    counts.setPointSizeF(counts.pointSizeF() * 1.4);
    m_counts->setFont(counts);

    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("ProductionTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("ProductionStart"));
    m_start->setDefault(true);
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
    layout->addWidget(m_counts);
    layout->addWidget(m_table, 1);
    resize(720, 560);

    connect(m_browseTemplate, &QPushButton::clicked, this, [this] {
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
    connect(m_start, &QPushButton::clicked, this, &TProductionDialog::startClick);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        m_run->stop();
        if (m_run->running())
            showResult(text("txtProdStopping", "Stopping after this unit…"), kYellow);
    });
    connect(m_again, &QPushButton::clicked, this, [this] {
        m_again->setEnabled(false);
        m_run->programAgain();
    });
    connect(m_run, &TProductionRun::waitingForUnit, this, [this](bool same, const QString& serial) {
        m_again->setEnabled(same);
        showResult(same ? text("txtProdSameUnit", "%1 is done already: connect the next unit").arg(serial)
                        : text("txtProdWaiting", "Connect the next unit"),
                   kYellow);
    });
    connect(m_run, &TProductionRun::unitStarted, this, [this](const TUnitRound::Identity& id) {
        m_again->setEnabled(false);
        showResult(text("txtProdProgramming", "Programming %1…").arg(id.serial), QColor(Qt::white));
    });
    connect(m_run, &TProductionRun::unitRecorded, this, [this](const TProductionRun::Record& r) {
        addRow(r);
        showCounts();
        const bool ok = r.result == TUnitRound::Result::Verified || r.result == TUnitRound::Result::Written;
        showResult(QStringLiteral("%1\n%2").arg(r.identity.serial, m_table->item(0, 4)->text()),
                   ok ? kGreen : kRed);
    });
    connect(m_run, &TProductionRun::finished, this, [this] {
        setRunning(false);
        showResult(text("txtProdEnded", "Production run ended"), QColor(Qt::white));
    });
    retranslate();
    setRunning(false);
    showCounts();
    // The choices of the last run.
    if (m_form.settings) {
        const auto choice = m_form.settings->productionChoice();
        m_template->setText(choice.templatePath);
        m_output->setText(choice.outputDir);
        m_verify->setChecked(choice.verify);
    }
}

QString TProductionDialog::text(const char* key, const char* english) const {
    return m_form.programText(key, english);
}

void TProductionDialog::retranslate() {
    setWindowTitle(text("txtProdTitle", "Program several units"));
    m_templateLabel->setText(text("txtProdTemplate", "Template:"));
    m_outputLabel->setText(text("txtProdOutput", "Output folder:"));
    m_browseTemplate->setText(text("txtProdBrowse", "Browse…"));
    m_browseOutput->setText(text("txtProdBrowse", "Browse…"));
    m_verify->setText(text("txtProdVerify", "Read back what was written (verify)"));
    m_start->setText(text("txtProdStart", "Start"));
    m_stop->setText(text("txtProdStop", "Stop"));
    m_again->setText(text("txtProdAgain", "Program this unit again"));
    m_table->setHorizontalHeaderLabels({text("txtProdColTime", "Time"), text("txtProdColSerial", "Serial number"),
                                        text("txtProdColFirmware", "Firmware"),
                                        text("txtProdColPackage", "Feature package"),
                                        text("txtProdColResult", "Result")});
    showCounts();
}

void TProductionDialog::setRunning(bool running) {
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    m_again->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(m_template), static_cast<QWidget*>(m_output),
                       static_cast<QWidget*>(m_browseTemplate), static_cast<QWidget*>(m_browseOutput),
                       static_cast<QWidget*>(m_verify)})
        w->setEnabled(!running);
}

void TProductionDialog::startClick() {
    TProductionRun::Settings settings;
    settings.templatePath = m_template->text().trimmed();
    settings.outputDir = m_output->text().trimmed();
    settings.verify = m_verify->isChecked();
    if (m_form.settings) {
        m_form.settings->setProductionChoice({settings.templatePath, settings.outputDir, settings.verify});
        m_form.settings->sync();
    }
    m_table->setRowCount(0);
    setRunning(true);
    if (!m_run->start(settings)) {
        setRunning(false);
        showResult(m_run->error(), kRed);
        return;
    }
    showCounts();
}

void TProductionDialog::showResult(const QString& shown, const QColor& colour) {
    m_result->setText(shown);
    QPalette palette = m_result->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, colour == kYellow || colour == QColor(Qt::white) ? Qt::black : Qt::white);
    m_result->setPalette(palette);
}

void TProductionDialog::showCounts() {
    const auto& c = m_run->counts();
    m_counts->setText(text("txtProdCounts", "Done: %1    Failed: %2    Lost: %3")
                          .arg(c.done)
                          .arg(c.failed)
                          .arg(c.lost));
}

void TProductionDialog::addRow(const TProductionRun::Record& r) {
    // The newest unit on top.
    m_table->insertRow(0);
    QString result;
    switch (r.result) {
    case TUnitRound::Result::Verified:
        result = text("txtProdVerified", "verified");
        break;
    case TUnitRound::Result::Written:
        result = text("txtProdWritten", "written (not read back)");
        break;
    case TUnitRound::Result::VerifyFailed:
        result = text("txtProdVerifyFailed", "verify failed");
        break;
    case TUnitRound::Result::UnitLost:
        result = text("txtProdUnitLost", "unit lost");
        break;
    case TUnitRound::Result::NotWritten:
        result = text("txtProdNotWritten", "not written");
        break;
    case TUnitRound::Result::Interrupted:
        result = text("txtProdInterrupted", "interrupted");
        break;
    default:
        result = text("txtProdWriteRefused", "write refused");
        break;
    }
    if (!r.detail.isEmpty())
        result += QStringLiteral(": ") + r.detail;
    const QStringList cells{r.when, r.identity.serial, r.identity.firmware, r.identity.featurePackage, result};
    for (int i = 0; i < cells.size(); ++i) {
        auto* item = new QTableWidgetItem(cells[i]);
        if (i == 4)
            item->setForeground(r.result == TUnitRound::Result::Verified || r.result == TUnitRound::Result::Written
                                    ? kGreen
                                    : kRed);
        m_table->setItem(0, i, item);
    }
}

void TProductionDialog::closeEvent(QCloseEvent* event) {
    // Closing stops the run after the current unit; the dialog goes when
    // it has ended.
    if (m_run->running()) {
        m_run->stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
