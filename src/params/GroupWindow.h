// What the parameter groups need of the window, and nothing more: the
// controls of the window definition, the few facts of the session a rule
// depends on (view, unit, variant), the texts of the current language, the
// refusal messages, the write-button rule and the debug log. The window
// implements it (TFormMain, the main window); the groups never see the
// window class itself, so src/params does not depend on src/app's window.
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

class IGroupWindow : public IUnitContext {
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
    virtual void setUnitSerialNumber(int serialNumber) = 0;
    // The feature package of the unit as last read.
    virtual int unitFeaturePackage() const = 0;
    virtual void setUnitFeaturePackage(int package) = 0;
    // The program variant ("TEST", an edition's name, ...).
    virtual QString variant() const = 0;
    virtual void setVariant(const QString& name) = 0;

    // ------------------------------------------------ views
    // The view setup: every control back to its start state for the view.
    virtual void ViewSetup() = 0;
    // The tabs and controls the unit's edition (its feature package) shows.
    virtual void applyEditionVisibility(conn::PackageKind kind) = 0;

    // ------------------------------------------------ texts, status bar, colours
    virtual void setStatus(const QString& text, StatusColour colour) = 0;
    virtual QColor colourOf(StatusColour colour) const = 0;
    virtual void setBackground(QWidget* w, StatusColour colour) = 0;

    // ------------------------------------------------ write buttons and refusals
    // Enabled while SpeedButtonStart is down and the edit holds at least
    // minLength characters; the edit's hint says when it is empty.
    virtual void updateWriteButton(QLineEdit* edit, int minLength, QAbstractButton* button) = 0;
    // The caption a technician sees for a field: its label, else its group box.
    virtual QString fieldCaption(QWidget* field) const = 0;
    virtual void refuseField(QWidget* field, const QString& text) = 0;
    virtual void refuseNotANumber(QWidget* field, const QString& text) = 0;

    // ------------------------------------------------ questions
    // The factory reset of kind (0 factory, 1 parameters, 2 complete) may be
    // sent: the technician confirmed it (false: nothing is done).
    virtual bool confirmFactoryReset(int kind) = 0;

};
