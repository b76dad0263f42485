// What a parameter group's core needs to work between the unit's answer lines
// and the unit model, with no widget in sight: the model, the few facts of the
// session its rules depend on (view, unit, variant), the texts of the current
// language, where a refusal goes, and the debug log. The window implements it
// (as part of IGroupWindow); a session without a window can too.
#pragma once

#include "app/TextTable.h"
#include "connection/ConnectionState.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

namespace model {
class CUnitModel;
}

class IUnitContext {
public:
    virtual ~IUnitContext() = default;

    // ------------------------------------------------ the session
    // The values of the unit; the views show them.
    virtual model::CUnitModel& unitModel() = 0;
    // The Lumo view is shown (else the full view): it decides which values a
    // group writes where the views differ.
    virtual bool isLumoView() const = 0;
    // The serial number of the unit identified last (0: none yet).
    virtual int unitSerialNumber() const = 0;
    virtual void setUnitSerialNumber(int serialNumber) = 0;
    // The feature package of the unit as last read.
    virtual int unitFeaturePackage() const = 0;
    virtual void setUnitFeaturePackage(int package) = 0;
    // The program variant ("TEST", an edition's name, ...).
    virtual QString variant() const = 0;
    virtual void setVariant(const QString& name) = 0;

    // ------------------------------------------------ texts and refusals
    virtual const QString& text(TextKey key) const = 0;
    // A program text of the current language, else the English fallback.
    virtual QString programText(const char* key, const char* fallback) const = 0;
    // The caption a technician sees for the value of a row of the element table.
    virtual QString rowCaption(std::size_t row) const = 0;
    // The text a technician sees for item index of a list row (the ring
    // type); a null string when the list has no such item.
    virtual QString rowItemText(std::size_t row, int index) const = 0;
    // A write refused: the message in red in the status and in the debug log.
    virtual void reportRefusal(const QString& message) = 0;
    // A write refused for a value that does not fit its field, or is no
    // number: the message names the field (its caption) and the value as the
    // technician sees them. The forms for a row take the model's bytes.
    void refuseValueOf(const QString& caption, const QString& text);
    void refuseNumberOf(const QString& caption, const QString& text);
    void refuseRowValue(std::size_t row, const std::string& text);
    void refuseRowNumber(std::size_t row, const std::string& text);
    // A message in the status bar, in its colour.
    virtual void setStatus(const QString& text, StatusColour colour) = 0;

    // ------------------------------------------------ a group's values arrived
    // The unit's values of a group are shown: its read button and its write
    // button (null: none) go grey, so that read-all and write-all pass the
    // group until a change enables them again.
    virtual void groupValuesShown(const char* readButton, const char* writeButton) = 0;

    // ------------------------------------------------ debug log
    // Milliseconds of the log's clock.
    virtual std::int32_t logTime() const = 0;
    // A line of the debug view (and of the log file when one is open).
    virtual void debugLog(const std::string& text) = 0;
};
