// The modal dialog of the changes before write-all: one row per value that
// will change, in the order write-all writes the groups.
#include "app/ChangesDialog.h"

#include "app/UnitMain.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Rows shown without scrolling, where the screen allows it.
constexpr int kRowsInSight = 40;
} // namespace

// Returns write as true only when the dialog is accepted, by the Write button or by Enter since
// Write is the default. showNextTime follows the check box whether the user writes or cancels.
TChangesAnswer runChangesDialog(TFormMain& form, const TChangesQuestion& question) {
    QDialog dialog(&form);
    dialog.setObjectName(QStringLiteral("ChangesDialog"));
    dialog.setWindowTitle(form.programText("txtChangesTitle", "Changes before writing"));
    auto* layout = new QVBoxLayout(&dialog);

    // The warning row appears only when the question carries one.
    if (!question.warning.isEmpty()) {
        auto* warning = new QLabel(question.warning, &dialog);
        warning->setObjectName(QStringLiteral("ChangesWarning"));
        warning->setWordWrap(true);
        warning->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
        layout->addWidget(warning);
    }
    const QString groups = question.groups.join(QStringLiteral(", "));
    // With no changes, the intro says nothing will change and the table is hidden, but Write is
    // still offered.
    auto* intro = new QLabel(
        question.changes.isEmpty()
            ? form.programText("txtChangesNone",
                               "Nothing will change on the unit: it already holds the values shown. Groups: %1")
                  .arg(groups)
            : form.programText("txtChangesIntro", "These values will change on the unit. Groups: %1").arg(groups),
        &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* table = new QTableWidget(&dialog);
    table->setObjectName(QStringLiteral("ChangesTable"));
    QList<TChangesRow> rows;
    for (const TWriteChange& c : question.changes)
        rows << TChangesRow{c.field, c.group, c.read ? std::optional<QString>(c.before) : std::nullopt, c.after};
    fillChangesTable(*table,
                     {form.programText("txtChangesField", "Field"), form.programText("txtChangesGroup", "Group"),
                      form.programText("txtChangesRead", "Read from the unit"),
                      form.programText("txtChangesWritten", "To be written")},
                     rows, form.programText("txtChangesNotRead", "not read"));
    table->setVisible(!question.changes.isEmpty());
    layout->addWidget(table, 1);

    auto* again = new QCheckBox(form.programText("txtChangesShowAgain", "Show the changes before writing"), &dialog);
    again->setObjectName(QStringLiteral("CheckBoxShowChanges"));
    // Starts checked, so leaving the box alone keeps this dialog on for the next write-all.
    again->setChecked(true);
    layout->addWidget(again);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* write =
        buttons->addButton(form.programText("txtChangesWrite", "Write"), QDialogButtonBox::AcceptRole);
    buttons->addButton(form.programText("txtChangesCancel", "Cancel"), QDialogButtonBox::RejectRole);
    write->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Wide enough for the four columns, tall enough for about 40 rows, never
    // larger than the screen.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    // Relies on fillChangesTable having sized the columns to their contents. For example, with 2
    // changes the height counts 4 rows, with 100 changes it counts 40, and the width never goes
    // below 640.
    int width = table->verticalHeader()->width() + 40;
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    QSize size(qMax(640, width), table->horizontalHeader()->height() +
                                     rowHeight * qMin(kRowsInSight, qMax(4, int(question.changes.size()))) + 140);
    // Uses the form's screen, or the primary screen when the form has none, and caps the size at
    // 90% of the available area.
    if (const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);

    TChangesAnswer answer;
    answer.write = dialog.exec() == QDialog::Accepted;
    answer.showNextTime = again->isChecked();
    return answer;
}

// The headers set the column count. With fewer than four headers the after values are skipped, and
// rows past the first three columns stay empty.
void fillChangesTable(QTableWidget& table, const QStringList& headers, const QList<TChangesRow>& rows,
                      const QString& unknown) {
    table.clear();
    table.setColumnCount(static_cast<int>(headers.size()));
    table.setRowCount(static_cast<int>(rows.size()));
    table.setHorizontalHeaderLabels(headers);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setAlternatingRowColors(true);
    table.verticalHeader()->setVisible(false);
    table.horizontalHeader()->setStretchLastSection(true);
    // A missing value shows the unknown text in italics with the disabled text colour.
    const auto valueItem = [&](const std::optional<QString>& value) {
        auto* item = new QTableWidgetItem(value.value_or(unknown));
        if (!value) {
            QFont italic = item->font();
            italic.setItalic(true);
            item->setFont(italic);
            item->setForeground(table.palette().color(QPalette::Disabled, QPalette::Text));
        }
        return item;
    };
    for (int r = 0; r < rows.size(); ++r) {
        const TChangesRow& row = rows[r];
        table.setItem(r, 0, new QTableWidgetItem(row.field));
        table.setItem(r, 1, new QTableWidgetItem(row.group));
        table.setItem(r, 2, valueItem(row.before));
        if (table.columnCount() < 4)
            continue;
        QTableWidgetItem* after = valueItem(row.after);
        // Only values that will be written are shown in bold.
        if (row.after) {
            QFont bold = after->font();
            bold.setBold(true);
            after->setFont(bold);
        }
        table.setItem(r, 3, after);
    }
    // Column widths are set from the contents here, and runChangesDialog reads them to size the
    // dialog, so filling must come before that sizing.
    table.resizeColumnsToContents();
}
