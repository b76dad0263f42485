// What the groups' views need of the window, beyond the unit context the
// groups' cores use (params/UnitContext.h): the controls of the window
// definition, the view setup, colours and backgrounds, the write-button rule,
// field captions and refusals of a field, and the factory-reset question. The
// window implements it (TFormMain); the views never see the window class.
#pragma once

#include "app/TextTable.h"
#include "connection/ConnectionState.h"
#include "params/UnitContext.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>

class QAbstractButton;
class QLineEdit;
class QWidget;
namespace Ui {
class TFormMain;
}
namespace conn {
enum class PackageKind;
}
namespace model {
class CUnitModel;
}

class IGroupWindow : public virtual IUnitContext {
public:

    // ------------------------------------------------ the window
    // The controls of the window definition. They live as long as the window.
    virtual Ui::TFormMain& controls() = 0;
    virtual const Ui::TFormMain& controls() const = 0;
    // The window itself: the parent of the group objects, and its title.
    virtual QWidget& windowWidget() = 0;

    // ------------------------------------------------ the session
    // True while a decoder shows a unit's answer in the controls: rules that
    // make one option exclude another act only on the technician's changes.
    virtual bool isShowingAnswer() const = 0;

    // ------------------------------------------------ views
    // The view setup: every control back to its start state for the view.
    virtual void ViewSetup() = 0;
    // The tabs and controls the unit's edition (its feature package) shows.
    virtual void applyEditionVisibility(conn::PackageKind kind) = 0;

    // ------------------------------------------------ texts, status bar, colours
    virtual QColor colourOf(StatusColour colour) const = 0;
    virtual void setBackground(QWidget* w, StatusColour colour) = 0;

    // ------------------------------------------------ write buttons and refusals
    // Enabled while SpeedButtonStart is down and the edit holds at least
    // minLength characters; the edit's hint says when it is empty.
    virtual void updateWriteButton(QLineEdit* edit, int minLength, QAbstractButton* button) = 0;
    // A group has something to write, or not: the mark is the model's, and
    // the group's write button is enabled exactly while it is marked. A
    // button the model names no group for is only enabled or disabled.
    virtual void markWrite(QAbstractButton* button, bool marked) = 0;
    // The caption a technician sees for a field: its label, else its group box.
    virtual QString fieldCaption(QWidget* field) const = 0;
    virtual void refuseField(QWidget* field, const QString& text) = 0;
    virtual void refuseNotANumber(QWidget* field, const QString& text) = 0;

    // ------------------------------------------------ questions
    // The factory reset of kind (0 factory, 1 parameters, 2 complete) may be
    // sent: the technician confirmed it (false: nothing is done).
    virtual bool confirmFactoryReset(int kind) = 0;

};
