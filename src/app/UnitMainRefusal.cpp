// TFormMain: refusing a write whose value does not fit its field. Shared by
// every parameter group: the message goes to the status bar in red and to the
// debug log; it is not modal, so neither write-all nor a file load is held up.
#include "app/FileDialogSpec.h"
#include "app/ModelBinding.h"
#include "app/UnitMain.h"
#include "connection/Connection.h"
#include "model/UnitModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

// Finds a readable name for a field. It first uses the text of a label whose buddy is the field,
// with '&' removed and trailing colons dropped, so "&Volume:" gives "Volume". Failing that, it
// uses the title of the nearest enclosing group box with a title, and last of all the object name.
QString TFormMain::fieldCaption(QWidget* field) const {
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->buddy() == field) {
            QString caption = label->text().remove(QLatin1Char('&')).trimmed();
            // A loop rather than one chop, so "Speed::" also ends as "Speed".
            while (caption.endsWith(QLatin1Char(':')))
                caption.chop(1);
            if (!caption.isEmpty())
                return caption;
        }
    }
    for (QWidget* w = field->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* box = qobject_cast<QGroupBox*>(w); box != nullptr && !box->title().isEmpty())
            return box->title();
    return field->objectName();
}

// Without a binding, or without a control for the row, the row's element name from the config
// element table is the caption.
QString TFormMain::rowCaption(std::size_t row) const {
    QWidget* control = modelBinding_ != nullptr ? modelBinding_->control(row) : nullptr;
    if (control == nullptr)
        return QLatin1String(config::elementTable()[row].element);
    // A check box or button names itself, so its own text wins over any buddy label or group
    // title.
    if (auto* box = qobject_cast<QAbstractButton*>(control)) {
        const QString text = box->text().remove(QLatin1Char('&')).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return fieldCaption(control);
}

// Gives an empty string when the row's control is not a combo box or the index lies outside its
// items.
QString TFormMain::rowItemText(std::size_t row, int index) const {
    const auto* combo = qobject_cast<const QComboBox*>(modelBinding_ != nullptr ? modelBinding_->control(row) : nullptr);
    if (combo == nullptr || index < 0 || index >= combo->count())
        return QString();
    return combo->itemText(index);
}

// Caches each lookup, including a null result, so every name is searched among the children only
// once.
QAbstractButton* TFormMain::buttonNamed(const char* name) const {
    const QByteArray key(name);
    auto it = namedButtons_.find(key);
    if (it == namedButtons_.end())
        it = namedButtons_.insert(key, findChild<QAbstractButton*>(QLatin1String(name)));
    return it.value();
}

// Either name may be null. The read button is disabled and the write button loses its mark.
void TFormMain::groupValuesShown(const char* readButton, const char* writeButton) {
    if (QAbstractButton* b = readButton != nullptr ? buttonNamed(readButton) : nullptr)
        b->setEnabled(false);
    if (QAbstractButton* b = writeButton != nullptr ? buttonNamed(writeButton) : nullptr)
        markWrite(b, false);
}

// The binding is synced before the model is handed out.
model::CUnitModel& TFormMain::unitModel() {
    if (modelBinding_ != nullptr)
        modelBinding_->syncView();
    return *unitModel_;
}

IModelView& TFormMain::modelView() {
    return *modelBinding_;
}

// Proposes the name first. Gives nullopt when no dialog service is set or the dialog is not
// accepted.
std::optional<QString> TFormMain::askSaveFile(const QString& proposedName) {
    SaveDialogConfig->setFileName(proposedName);
    if (!fileDialogs || !fileDialogs->execute(*SaveDialogConfig, true, this))
        return std::nullopt;
    return SaveDialogConfig->fileName();
}

std::optional<QString> TFormMain::askOpenFile() {
    if (!fileDialogs || !fileDialogs->execute(*OpenDialogConfig, false, this))
        return std::nullopt;
    return OpenDialogConfig->fileName();
}

void TFormMain::showPackageTab() {
    setTabShown(ui.TabSheetTrivane, true);
}

QString TFormMain::statusText() const {
    return ui.EditStatusBar->text();
}

// Besides the red status, the debug log gets the text with the log time and the connection's tick
// count.
void TFormMain::reportRefusal(const QString& message) {
    setStatus(message, StatusColour::Red);
    const QByteArray text = message.toLocal8Bit();
    debugLog(
        LogLine::writeRefused(logTime(), connection->ticks(),
                              std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
}

void TFormMain::refuseField(QWidget* field, const QString& text) {
    refuseValueOf(fieldCaption(field), text);
}

void TFormMain::refuseNotANumber(QWidget* field, const QString& text) {
    refuseNumberOf(fieldCaption(field), text);
}
