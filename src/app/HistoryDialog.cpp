/*
 * Shows one unit's recorded history in a non-modal window. The serial field, or the unit that
 * identifies itself on the main window's connection, chooses the unit; refresh asks the installed
 * history for its entries and fillTable lists them. Each change of selection fetches the selected
 * entries in full, cached in m_full until another serial is shown, and shows one entry's changes
 * or file values, or the fields in which two entries differ. Restore writes one selected entry's
 * file to a temporary folder, loads it into the main window and starts that window's write-all.
 * The status line follows the history's signals, and retranslate rewrites every text and rebuilds
 * the list.
 */
#include "app/HistoryDialog.h"

#include "app/ChangesDialog.h"
#include "app/UnitMain.h"
#include "config/ConfigDocument.h"
#include "config/ConfigFiles.h"
#include "config/WriteCheck.h"
#include "connection/Connection.h"
#include "connection/FunctionIds.h"
#include "history/UnitHistory.h"
#include "session/UnitSession.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace {

// The action and result words the history stores, with the keys of their
// texts in the window's language.
struct Word {
    // The word exactly as the history stores it; wordText compares it with the entry's word, case
    // and all.
    const char* word;
    // The key looked up through the form's programText, with english as the text when the language
    // has none.
    const char* key;
    const char* english;
};
// Actions use the history's own constants, so a word changed there is still matched here.
constexpr Word kActions[] = {
    {history::kRead, "txtHistActionRead", "read"},
    {history::kWrite, "txtHistActionWrite", "write"},
    {history::kReset, "txtHistActionReset", "reset"},
    {history::kProduction, "txtHistActionProduction", "production"},
};
// The results of the window's and the command line's reads, writes and
// resets, of a production run's units and of the backups taken in.
constexpr Word kResults[] = {
    {"complete", "txtHistResultComplete", "complete"},
    {"incomplete", "txtHistResultIncomplete", "incomplete"},
    {"backup failed", "txtHistResultBackupFailed", "backup failed"},
    {"verified", "txtHistResultVerified", "verified"},
    {"written", "txtHistResultWritten", "written"},
    {"verify failed", "txtHistResultVerifyFailed", "verify failed"},
    {"not read back", "txtHistResultNotReadBack", "not read back"},
    {"not confirmed", "txtHistResultNotConfirmed", "not confirmed"},
    {"not written", "txtHistResultNotWritten", "not written"},
    {"write refused", "txtHistResultWriteRefused", "write refused"},
    {"done", "txtHistResultDone", "done"},
    {"no answer", "txtHistResultNoAnswer", "no answer"},
    {"unit lost", "txtHistResultUnitLost", "unit lost"},
    {"file refused", "txtHistResultFileRefused", "file refused"},
    {"read failed", "txtHistResultReadFailed", "read failed"},
    {"save failed", "txtHistResultSaveFailed", "save failed"},
    {"interrupted", "txtHistResultInterrupted", "interrupted"},
    {"duplicate serial", "txtHistResultDuplicateSerial", "duplicate serial"},
    {"imported", "txtHistResultImported", "imported"}, // a backup made before the history
};

// A linear search over the table; a word not found is returned unchanged, so a stored action such
// as "rebooted" would appear in the list as "rebooted".
QString wordText(const TFormMain& form, const Word* begin, const Word* end, const QString& word) {
    const Word* found = std::find_if(begin, end, [&](const Word& w) { return word == QLatin1String(w.word); });
    return found != end ? form.programText(found->key, found->english) : word;
}

// The uid of an entry's row, kept on its first cell.
constexpr int kUidRole = Qt::UserRole;

} // namespace

// Builds the widgets top to bottom and connects them; m_history may be null, in which case the
// serial field and the Show button stay disabled.
THistoryDialog::THistoryDialog(TFormMain& form)
    : QDialog(&form), m_form(form), m_history(history::CUnitHistory::installed()) {
    setObjectName(QStringLiteral("HistoryDialog"));
    setModal(false);

    m_serialLabel = new QLabel(this);
    m_serial = new QLineEdit(this);
    m_serial->setObjectName(QStringLiteral("HistorySerial"));
    // Twelve digits; blanks around them are taken as well (a pasted number).
    m_serial->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\s*\\d{0,12}\\s*")), m_serial));
    // The width of thirteen zeros plus 16 pixels leaves room for the twelve digits and a margin.
    m_serial->setMinimumWidth(m_serial->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 16);
    m_show = new QPushButton(this);
    m_show->setObjectName(QStringLiteral("HistoryShow"));
    auto* top = new QHBoxLayout;
    top->addWidget(m_serialLabel);
    top->addWidget(m_serial);
    top->addWidget(m_show);
    top->addStretch();

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("HistoryMessage"));
    m_message->setWordWrap(true);

    // The column count and order come from the Column enum, so the header labels in retranslate
    // and the cells in fillTable must keep that same order.
    m_table = new QTableWidget(0, ColCount, this);
    m_table->setObjectName(QStringLiteral("HistoryTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->setWordWrap(false);
    // Columns fit their contents and the last one, File, takes the remaining width.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_detailLabel = new QLabel(this);
    m_detailLabel->setObjectName(QStringLiteral("HistoryDetailLabel"));
    m_detailLabel->setWordWrap(true);
    m_detail = new QTableWidget(this);
    m_detail->setObjectName(QStringLiteral("HistoryDetail"));
    // Hidden until showDetail is given at least one row.
    m_detail->setVisible(false);

    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("HistoryRestore"));
    // Only updateRestore enables it, when exactly one selected entry holds file content.
    m_restore->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addStretch();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("HistoryStatus"));
    m_status->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_message);
    // The list gets three parts of the spare height and the detail table two.
    layout->addWidget(m_table, 3);
    layout->addWidget(m_detailLabel);
    layout->addWidget(m_detail, 2);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    resize(980, 720);

    connect(m_show, &QPushButton::clicked, this, &THistoryDialog::showClick);
    connect(m_serial, &QLineEdit::returnPressed, this, &THistoryDialog::showClick);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &THistoryDialog::selectionChanged);
    connect(m_restore, &QPushButton::clicked, this, &THistoryDialog::restoreClick);
    // The next unit connected to the window is shown once it has identified
    // itself (the write check has its serial number by then).
    connect(m_form.connection, &CConnection::answerDecoded, this, [this](int id) {
        // Only the serial number answer is of interest; any other decoded answer is ignored.
        if (id != conn::FnSerialNumber)
            return;
        const QString unit = connectedSerial();
        // m_followed keeps the same unit from being re-shown on each serial answer, so a serial
        // typed in by hand stays until a different unit identifies itself.
        if (!unit.isEmpty() && unit != m_followed) {
            m_followed = unit;
            showSerial(unit);
        }
    });
    if (m_history) {
        // A new entry: in the list when it is of the unit shown, and in the
        // number of entries waiting for the shared server in any case.
        connect(m_history, &history::CUnitHistory::recorded, this, [this](const history::Entry& entry) {
            // The entry's serial is trimmed because m_shown is stored trimmed by showSerial; the
            // status is updated even for another unit's entry, since the waiting count changes
            // too.
            if (!m_shown.isEmpty() && entry.serial.trimmed() == m_shown)
                refresh();
            showStatus();
        });
        connect(m_history, &history::CUnitHistory::sharedChanged, this, &THistoryDialog::showStatus);
    }
    m_serial->setEnabled(m_history != nullptr);
    m_show->setEnabled(m_history != nullptr);
    // Sets every text, then refreshes the list and status, so it also completes construction.
    retranslate();
}

THistoryDialog::~THistoryDialog() = default;

// An empty server name takes the None case whatever sharedState says, and the history's own
// statusText is returned. A negative waiting count is shown as 0; Online with 3 waiting gives the
// "entries being sent" text with 3.
QString HistoryStateText(const TFormMain& form, history::CUnitHistory& history) {
    using Shared = history::CUnitHistory::Shared;
    const QString server = history.sharedShown();
    const int waiting = qMax(0, history.waiting());
    switch (server.isEmpty() ? Shared::None : history.sharedState()) {
    case Shared::None:
        break;
    case Shared::Connecting:
        return form.programText("txtHistConnecting", "History server %1: connecting").arg(server);
    case Shared::Online:
        return waiting == 0 ? form.programText("txtHistShared", "History shared on %1").arg(server)
                            : form.programText("txtHistSending", "History shared on %1: %2 entries being sent")
                                  .arg(server)
                                  .arg(waiting);
    case Shared::Offline:
        return form
            .programText("txtHistOffline",
                         "History server %1 not reachable: %2 entries kept on this station, sent when it is back")
            .arg(server)
            .arg(waiting);
    }
    // Reached for None and for any state the switch does not return from.
    return history.statusText();
}

QString THistoryDialog::text(const char* key, const char* english) const {
    return m_form.programText(key, english);
}

void THistoryDialog::retranslate() {
    setWindowTitle(text("txtHistTitle", "Unit history"));
    m_serialLabel->setText(text("txtHistSerial", "Serial number:"));
    m_serial->setPlaceholderText(text("txtHistSerialHint", "twelve digits"));
    m_show->setText(text("txtHistShow", "Show"));
    m_restore->setText(text("txtHistRestore", "Restore"));
    m_restore->setToolTip(text("txtHistRestoreHint",
                               "Loads this entry's file into the main window and writes it to the unit: the "
                               "changes are shown first"));
    m_table->setHorizontalHeaderLabels(
        {text("txtHistColTime", "Time"), text("txtHistColAction", "Action"), text("txtHistColResult", "Result"),
         text("txtHistColStation", "Station"), text("txtHistColUser", "User"),
         text("txtHistColFirmware", "Firmware"), text("txtHistColPackage", "Feature package"),
         text("txtHistColFile", "File")});
    // The words of the list and the fields below in the new language.
    refresh();
    showStatus();
}

// Checks in order: no history at all, a history not open (its problem text), then the
// shared-server state.
void THistoryDialog::showStatus() {
    if (!m_history) {
        m_status->setText(text("txtHistNone", "No history is kept."));
        return;
    }
    if (!m_history->isOpen()) {
        m_status->setText(m_history->problem());
        return;
    }
    m_status->setText(HistoryStateText(m_form, *m_history));
}

void THistoryDialog::showMessage(const QString& message, bool fault) {
    m_message->setText(message);
    // A fault is red and bold; otherwise the style sheet is cleared so an earlier fault's colour
    // does not stay on a plain message.
    m_message->setStyleSheet(fault ? QStringLiteral("color: #c00000; font-weight: bold;") : QString());
}

QString THistoryDialog::actionText(const QString& action) const {
    return wordText(m_form, std::begin(kActions), std::end(kActions), action);
}

QString THistoryDialog::resultText(const QString& result) const {
    return wordText(m_form, std::begin(kResults), std::end(kResults), result);
}

// ------------------------------------------------------------------ the unit and the list

QString THistoryDialog::connectedSerial() const {
    // An idle connection gives no unit even when the write check still holds the serial of an
    // earlier one.
    if (m_form.connection->state() == Conn::Idle)
        return QString();
    return QString::fromLocal8Bit(m_form.session->writeCheck().unitSerial()).trimmed();
}

// With a connected unit the list follows it; without one the unit shown last is re-read, and
// nothing happens if none was ever shown.
void THistoryDialog::openOnWindowUnit() {
    const QString unit = connectedSerial();
    if (!unit.isEmpty()) {
        m_followed = unit;
        showSerial(unit);
    } else {
        // No unit: the list the technician looked at last, brought up to date.
        refresh();
    }
}

void THistoryDialog::showClick() {
    showSerial(m_serial->text());
}

// The trimmed text goes back into the field before checking, so a pasted " 123456789012 " shows as
// 123456789012. On failure m_shown stays as it was and the list keeps the earlier unit.
bool THistoryDialog::showSerial(const QString& serial) {
    const QString digits = serial.trimmed();
    m_serial->setText(digits);
    if (!m_history) {
        showMessage(text("txtHistNone", "No history is kept."), true);
        return false;
    }
    if (!history::isSerialText(digits)) {
        showMessage(text("txtHistNotSerial", "A serial number has twelve digits."), true);
        return false;
    }
    // A new unit drops the cached full entries and the selection, so uids of another unit's
    // entries are not carried into its list; the same serial keeps both and only reloads.
    if (digits != m_shown) {
        m_shown = digits;
        m_full.clear();
        m_table->clearSelection();
    }
    refresh();
    return true;
}

// Does nothing until a unit is shown. When lookup fails the message reports the history's problem
// and the table keeps its earlier rows.
void THistoryDialog::refresh() {
    if (!m_history || m_shown.isEmpty())
        return;
    QString note;
    const std::optional<QList<history::Entry>> entries = m_history->lookup(m_shown, &note);
    if (!entries) {
        showMessage(text("txtHistCannotRead", "The history cannot be read: %1").arg(m_history->problem()), true);
        return;
    }
    // The selected uids are taken before the table is refilled, so fillTable can select the same
    // entries again.
    fillTable(*entries, selectedUids());
    if (entries->isEmpty())
        showMessage(text("txtHistNoEntries", "Nothing is recorded of unit %1.").arg(m_shown), false);
    else
        showMessage(note, false);
    showStatus();
}

// Signals are blocked while rows are rebuilt so selectionChanged does not run per row; it is
// called once at the end instead. Rows follow the order lookup returns.
void THistoryDialog::fillTable(const QList<history::Entry>& entries, const QStringList& selected) {
    const QSignalBlocker quiet(m_table);
    m_table->clearSelection();
    m_table->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const history::Entry& e = entries[row];
        const QStringList cells{history::shownTime(e.time), actionText(e.action), resultText(e.result),
                                e.station, e.user, e.firmware, e.package, QFileInfo(e.file).fileName()};
        for (int column = 0; column < ColCount; ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        // The uid on the Time cell is what selectedUids reads back to identify the entry.
        m_table->item(row, ColTime)->setData(kUidRole, e.uid);
        // The groups written or the kind of reset, and what a production run
        // said of the unit.
        if (!e.groups.isEmpty())
            m_table->item(row, ColAction)->setToolTip(e.groups);
        if (!e.detail.isEmpty())
            m_table->item(row, ColResult)->setToolTip(e.detail);
        m_table->item(row, ColFile)->setToolTip(e.file);
        // Reselecting by uid keeps an entry selected even when new entries have moved it to
        // another row.
        if (selected.contains(e.uid))
            m_table->selectionModel()->select(m_table->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    selectionChanged();
}

// Rows are sorted ascending so the uids come out in table order, newest first, which
// selectionChanged relies on when two times are equal.
QStringList THistoryDialog::selectedUids() const {
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList uids;
    for (const int row : rows)
        uids << m_table->item(row, ColTime)->data(kUidRole).toString();
    return uids;
}

// A lookup that fails is not stored, so the next call asks the history again; a found entry stays
// in m_full until another serial is shown.
const history::Entry* THistoryDialog::fullEntry(const QString& uid) {
    auto it = m_full.find(uid);
    if (it == m_full.end()) {
        if (!m_history)
            return nullptr;
        const std::optional<history::Entry> entry = m_history->full(uid);
        if (!entry)
            return nullptr;
        it = m_full.insert(uid, *entry);
    }
    return &*it;
}

// ------------------------------------------------------------------ what the entries hold

void THistoryDialog::selectionChanged() {
    // Any selected entry that cannot be read stops the whole display with the history's problem
    // text.
    const QStringList uids = selectedUids();
    QList<const history::Entry*> entries;
    for (const QString& uid : uids) {
        const history::Entry* entry = fullEntry(uid);
        if (entry == nullptr) {
            showDetail(text("txtHistEntryUnreadable", "This entry cannot be read from the history: %1")
                           .arg(m_history ? m_history->problem() : QString()),
                       {}, {});
            updateRestore();
            return;
        }
        entries << entry;
    }
    // One entry shows what it holds; two are compared oldest first: with entries[0] at 10:05 and
    // entries[1] at 10:01, entries[1] becomes the older. With equal times firstIsOlder is false,
    // so the upper row counts as newer.
    if (entries.size() == 1) {
        showOne(*entries[0]);
    } else if (entries.size() == 2) {
        // The table lists the newest first; entries of the same second keep
        // the table's order.
        const bool firstIsOlder = entries[0]->time < entries[1]->time;
        showTwo(firstIsOlder ? *entries[0] : *entries[1], firstIsOlder ? *entries[1] : *entries[0]);
    } else {
        // No selection clears the title and hides the table; three or more ask for one or two.
        showDetail(entries.isEmpty() ? QString()
                                     : text("txtHistSelectOneOrTwo",
                                            "Select one entry to see what it holds, or two to compare them."),
                   {}, {});
    }
    updateRestore();
}

// A null unknown text becomes "not recorded"; an empty but non-null one is passed to
// fillChangesTable as given.
void THistoryDialog::showDetail(const QString& title, const QStringList& headers, const QList<TChangesRow>& rows,
                                const QString& unknown) {
    m_detailLabel->setText(title);
    m_detail->setVisible(!rows.isEmpty());
    fillChangesTable(*m_detail, headers, rows, unknown.isNull() ? text("txtHistNotRecorded", "not recorded") : unknown);
}

QString THistoryDialog::entryCaption(const history::Entry& entry) const {
    return history::shownTime(entry.time) + QStringLiteral(", ") + actionText(entry.action);
}

// No content returns nothing and leaves why untouched; a file that does not parse returns nothing
// with the load problem in why. Elements missing from the file are skipped, and raw keeps the
// file's text for sameValue in showTwo.
std::optional<QList<THistoryDialog::FieldValue>> THistoryDialog::fileValues(const history::Entry& entry,
                                                                            QString* why) const {
    if (entry.content.isEmpty())
        return std::nullopt;
    const std::string_view bytes(entry.content.constData(), static_cast<std::size_t>(entry.content.size()));
    const config::DocumentValues doc = config::parseDocument(bytes);
    if (doc.status != config::ReadStatus::Ok) {
        if (why != nullptr)
            *why = m_form.session->files().loadProblemText(doc, entry.file);
        return std::nullopt;
    }
    const CWriteCheck& check = m_form.session->writeCheck();
    QList<FieldValue> values;
    for (std::size_t row = 0; row < config::kElementCount; ++row) {
        if (!doc.values[row])
            continue;
        values << FieldValue{check.caption(row), check.groupOf(row), check.shown(row, *doc.values[row]),
                             doc.values[row], false, static_cast<int>(row)};
    }
    return values;
}

// What an entry says of its fields: its file's values, else the values its
// write left (each on the row its caption and group name, when only one).
QList<THistoryDialog::FieldValue> THistoryDialog::valuesOf(const history::Entry& entry) const {
    // The file's values win when the entry holds a readable file; only otherwise are the write's
    // changes used.
    if (std::optional<QList<FieldValue>> file = fileValues(entry, nullptr))
        return *file;
    const CWriteCheck& check = m_form.session->writeCheck();
    QList<FieldValue> values;
    for (const history::Change& c : entry.changes) {
        int row = -1;
        for (std::size_t r = 0; r < config::kElementCount; ++r) {
            if (check.caption(r) != c.field || check.groupOf(r) != c.group)
                continue;
            // The first matching row is kept, a second match marks -2, and max(row, -1) turns that
            // into -1: a caption found in one group at rows 4 and 9 gets row -1, so showTwo
            // matches it by caption and group.
            row = row == -1 ? static_cast<int>(r) : -2;
        }
        values << FieldValue{c.field, c.group, c.after, std::nullopt, true, std::max(row, -1)};
    }
    return values;
}

// A write's changes come first, then the values of its file, then why the file could not be read
// or that the entry holds neither.
void THistoryDialog::showOne(const history::Entry& entry) {
    const QStringList names{text("txtChangesField", "Field"), text("txtChangesGroup", "Group")};
    if (!entry.changes.isEmpty()) {
        QList<TChangesRow> rows;
        for (const history::Change& c : entry.changes)
            rows << TChangesRow{c.field, c.group,
                                c.before.isEmpty() ? std::nullopt : std::optional<QString>(c.before), c.after};
        // A group not read before the write has no value before it.
        showDetail(text("txtHistChanges", "What this write changed on the unit (%1):").arg(entryCaption(entry)),
                   names + QStringList{text("txtHistBefore", "Before"), text("txtHistAfter", "After")}, rows,
                   text("txtChangesNotRead", "not read"));
        return;
    }
    QString why;
    if (const std::optional<QList<FieldValue>> values = fileValues(entry, &why)) {
        QList<TChangesRow> rows;
        for (const FieldValue& v : *values)
            rows << TChangesRow{v.field, v.group, v.shown, std::nullopt};
        showDetail(text("txtHistValues", "The values of %1:").arg(QFileInfo(entry.file).fileName()),
                   names + QStringList{text("txtHistValue", "Value")}, rows);
        return;
    }
    // why stays empty when the entry has no content, which picks the "holds no file and no
    // changes" text.
    showDetail(why.isEmpty() ? text("txtHistNothingHeld", "This entry holds no file and no changes.") : why, {}, {});
}

// Every field whose value differs between the two: a field both know with
// other values, and a field one of them changed that the other does not know
// (a write without a file knows only what it changed; a field only one file
// holds is not compared).
void THistoryDialog::showTwo(const history::Entry& older, const history::Entry& newer) {
    const QList<FieldValue> before = valuesOf(older);
    const QList<FieldValue> after = valuesOf(newer);
    // The same field: the same row, or where a row is not known, the same
    // caption in the same group.
    const auto find = [](const QList<FieldValue>& values, const FieldValue& like) -> const FieldValue* {
        for (const FieldValue& v : values)
            if (v.row >= 0 && like.row >= 0 ? v.row == like.row : v.field == like.field && v.group == like.group)
                return &v;
        return nullptr;
    };
    QList<TChangesRow> rows;
    // With both values present, raw texts are compared by sameValue when both have them, else the
    // shown texts. With one missing, it counts as a difference only when the present one is a
    // write's change, so a field only one file holds is dropped.
    const auto compare = [&](const FieldValue* a, const FieldValue* b) {
        const FieldValue& some = a != nullptr ? *a : *b;
        bool differs = false;
        if (a != nullptr && b != nullptr)
            differs = a->raw && b->raw ? !CWriteCheck::sameValue(*a->raw, *b->raw) : a->shown != b->shown;
        else
            differs = some.changed;
        if (!differs)
            return;
        rows << TChangesRow{some.field, some.group, a != nullptr ? std::optional<QString>(a->shown) : std::nullopt,
                            b != nullptr ? std::optional<QString>(b->shown) : std::nullopt};
    };
    // The first pass pairs each older value with its match; the second takes only newer values
    // with no older match, so no pair is compared twice.
    for (const FieldValue& v : before)
        compare(&v, find(after, v));
    for (const FieldValue& v : after)
        if (find(before, v) == nullptr)
            compare(nullptr, &v);

    const QString pair = text("txtHistPair", "%1 and %2").arg(entryCaption(older), entryCaption(newer));
    if (rows.isEmpty()) {
        showDetail(text("txtHistSame", "No field differs between %1.").arg(pair), {}, {});
        return;
    }
    showDetail(text("txtHistDiffer", "The fields that differ between %1:").arg(pair),
               {text("txtChangesField", "Field"), text("txtChangesGroup", "Group"), entryCaption(older),
                entryCaption(newer)},
               rows);
}

// ------------------------------------------------------------------ restore

void THistoryDialog::updateRestore() {
    // Enabled only for one selected entry that holds file content.
    const QStringList uids = selectedUids();
    const history::Entry* entry = uids.size() == 1 ? fullEntry(uids[0]) : nullptr;
    m_restore->setEnabled(entry != nullptr && !entry->content.isEmpty());
}

// Ready means connected with no request outstanding and no read-all, write-all, read-back or group
// read or write under way.
bool THistoryDialog::unitReady() const {
    const CConnection& c = *m_form.connection;
    return c.state() == Conn::Ready && c.outstanding().function == 0 && c.readAllStep() == 0 &&
           c.writeAllStepsLeft() == 0 && !c.readingBack() && !c.groupReading() && !c.groupWriting();
}

// Each refusal (no entry, no unit, another unit, a busy window) returns before anything is loaded
// into the main window.
void THistoryDialog::restoreClick() {
    const QStringList uids = selectedUids();
    const history::Entry* entry = uids.size() == 1 ? fullEntry(uids[0]) : nullptr;
    if (entry == nullptr || entry->content.isEmpty())
        return;
    // Restore writes a unit's own configuration back to it: onto another unit
    // it would copy this one's identity and settings.
    const QString unit = connectedSerial();
    const QString serial = entry->serial.trimmed();
    if (unit.isEmpty()) {
        showMessage(text("txtHistRestoreNoUnit",
                         "Restore writes to the unit this entry is of: connect unit %1 to the main window first. "
                         "Nothing was loaded.")
                        .arg(serial),
                    true);
        return;
    }
    if (unit != serial) {
        showMessage(text("txtHistRestoreOtherUnit",
                         "This entry is of unit %1, but unit %2 is connected: nothing was loaded.")
                        .arg(serial, unit),
                    true);
        return;
    }
    if (!unitReady()) {
        showMessage(text("txtHistRestoreBusy",
                         "The main window is busy with the unit: try again once it has finished. "
                         "Nothing was loaded."),
                    true);
        return;
    }
    // The file under its own name (the window's status bar names it).
    const QTemporaryDir folder;
    // The name comes from the station that made the entry: only a plain
    // file name is taken, never a path or a name that leaves the folder.
    QString name = QFileInfo(entry->file).fileName();
    // A name that is empty, begins with a dot or holds a backslash is replaced: for unit
    // 123456789012 the file becomes config_123456789012.xml.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('\\')))
        name = QStringLiteral("config_%1.xml").arg(serial);
    const QString path = folder.filePath(name);
    QFile file(path);
    // Stops at the first failure: an invalid folder reports the folder's error, otherwise the
    // file's open, short write or flush reports the file's error.
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(entry->content) != entry->content.size() ||
        !file.flush()) {
        showMessage(text("txtHistRestoreNoTemp", "The entry's file cannot be written to a temporary folder: %1")
                        .arg(folder.isValid() ? file.errorString() : folder.errorString()),
                    true);
        return;
    }
    // Closed before loadFrom reads the same path; the temporary folder and its file are removed
    // when folder goes out of scope on return.
    file.close();
    // When loading fails the main window's status text tells why.
    if (!m_form.session->files().loadFrom(path, false)) {
        showMessage(text("txtHistRestoreNotLoaded", "Nothing was restored: %1").arg(m_form.statusText().trimmed()),
                    true);
        return;
    }
    showMessage(text("txtHistRestoring", "%1 is loaded into the main window and written to unit %2.")
                    .arg(entryCaption(*entry), serial),
                false);
    // As the window's write-all button: the changes first, then the write
    // and its read-back; the window's status bar tells how it ends.
    m_form.connection->writeAllClick();
}
