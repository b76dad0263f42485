// The window as a view of the unit model: each value of the element table is
// bound both ways to the control that shows it in the current view.
//
// - A change of a control of the view shown (a technician's, or a rule of the
//   window's) is stored in the model as the view formed it; the option boxes
//   give the options word.
// - A value the model takes (a group's decoder putting in the unit's answer)
//   is shown in its control at once, set the way a technician's change does,
//   so that the window's own rules (the scroll bar beside an edit, ...) run;
//   the options word is shown by its option boxes.
//   While a load holds the binding, the model's changes wait for showModel,
//   which shows every value in the loading order.
// - After a change of view the model takes every value the new view shows.
#pragma once

#include "config/ConfigDocument.h"
#include "config/ConfigWindow.h"

#include <QObject>

#include <array>
#include <string>

class IGroupWindow;
class QWidget;
namespace model {
class CUnitModel;
}

class CModelBinding : public QObject, public IModelView {
    Q_OBJECT
public:
    CModelBinding(IGroupWindow& window, model::CUnitModel& model);

    // The control of a row in the current view.
    QWidget* control(std::size_t row) const;

    // IModelView
    void showModel(bool withOptionsWord) override;
    void keepLoadMarks(const std::vector<std::string>& marks) override;
    void takeViewIntoModel() override;
    void syncView() override;
    void showOptionsWord() override;
    void hold(bool held) override { held_ = held; }

private:
    std::string valueOf(std::size_t row) const;
    void setValue(std::size_t row, const std::string& value);
    void takeFromView(std::size_t row);
    void takeOptionsFromView();
    void modelChanged(std::size_t row);

    IGroupWindow& window_;
    model::CUnitModel& model_;
    // Controls per row, Lumo view and full view (resolved once).
    std::array<QWidget*, config::kElementCount> lumo_{};
    std::array<QWidget*, config::kElementCount> full_{};
    // The view the model was last filled from.
    bool syncedLumo_ = false;
    bool held_ = false;
    bool showingOptions_ = false;
};
