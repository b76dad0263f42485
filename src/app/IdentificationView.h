// The identification on the window: the serial-number and check-digit edits,
// the package edit and list with their rules, the factory-reset buttons (with
// their question), and what the window shows when a unit identifies itself:
// the title, the view set up for a new unit, Start's caption, the test loop
// (params/IdentificationGroup).
#pragma once

#include <QObject>

class CIdentificationGroup;
class IGroupWindow;
namespace conn {
enum class PackageKind;
}

class CIdentificationView : public QObject {
    Q_OBJECT
public:
    CIdentificationView(IGroupWindow& window, CIdentificationGroup& group);

    // Change rules of the package list and edit and of the serial number.
    void featurePackComboChange();
    void featurePackEditChange();
    void serialNumberEditChange();

private:
    void factoryResetClick(int which);
    void notIdentified();
    void otherUnitIdentified(int serialNumber);
    void identified();
    void serialNumberShown(bool makersUnit);
    void featurePackageRead(int package, conn::PackageKind kind);
    void addSelectableList();
    void enableReadButtons();

    IGroupWindow& m_form;
    CIdentificationGroup& m_group;
};
