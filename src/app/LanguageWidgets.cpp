// Putting a language block's captions, texts and hints onto a widget tree.
#include "app/LanguageWidgets.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

namespace {

// The QTabWidget whose page `w` is, or nullptr.
QTabWidget* tabWidgetOfPage(QWidget* w) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (stack == nullptr)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (tabs == nullptr || tabs->indexOf(w) < 0)
        return nullptr;
    return tabs;
}

} // namespace

void applyLanguageEntry(QObject* component, const LanguageBlock& block) {
    if (component == nullptr)
        return;
    const LanguageEntry* entry = block.find(component->objectName());
    if (entry == nullptr)
        return;

    auto* widget = qobject_cast<QWidget*>(component);
    if (widget != nullptr) {
        if (entry->hasHint) {
            widget->setToolTip(entry->hintPieces.join(u'\n'));
            widget->setProperty(kHintShownProperty, true);
        } else {
            widget->setProperty(kHintShownProperty, false);
        }
        // A page's hint is also shown over its tab, which the tab bar draws.
        if (QTabWidget* tabs = tabWidgetOfPage(widget)) {
            tabs->setTabToolTip(tabs->indexOf(widget), widget->property(kHintShownProperty).toBool()
                                                           ? widget->toolTip()
                                                           : QString());
        }
    }
    if (entry->pieces.isEmpty())
        return;
    const QString& first = entry->pieces.first();

    if (auto* label = qobject_cast<QLabel*>(component)) {
        label->setText(entry->pieces.join(u'\n'));
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        button->setText(first); // push, tool (speed), check and radio buttons
    } else if (auto* group = qobject_cast<QGroupBox*>(component)) {
        group->setTitle(first);
    } else if (auto* edit = qobject_cast<QLineEdit*>(component)) {
        edit->setToolTip(first); // the edit's text is the user's, never a caption
    } else if (widget != nullptr) {
        if (QTabWidget* tabs = tabWidgetOfPage(widget))
            tabs->setTabText(tabs->indexOf(widget), first);
    } else if (component->metaObject()->indexOfProperty("title") >= 0) {
        component->setProperty("title", first); // open/save dialog settings
    }
}

void applyLanguageBlock(QObject* root, const LanguageBlock& block) {
    if (root == nullptr || block.isEmpty())
        return;
    // findChildren lists the descendants depth first, each parent's children
    // in creation order: the component order of the window.
    const QList<QObject*> components = root->findChildren<QObject*>();
    for (QObject* component : components)
        applyLanguageEntry(component, block);
}

bool THintDisplayFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        const QVariant shown = watched->property(kHintShownProperty);
        if (shown.isValid() && !shown.toBool())
            return true;
    }
    return QObject::eventFilter(watched, event);
}

