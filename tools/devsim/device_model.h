// The register model of one unit and its answer to each command line.
#pragma once

#include "devsim/quillon_sim.h"

#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// Splits a command line at blanks and tabs (leading and trailing ones ignored).
std::vector<std::string> splitWords(std::string_view line);
// Lower-case, blanks collapsed, leading and trailing blanks dropped: the form commands are compared in.
std::string normalizeCommand(std::string_view line);
// True for the lines that open a connection: "c 9", "c 3", the wake-up "C 3" and the retry "C 4".
bool isConnectCommand(std::string_view line);

class DeviceModel {
public:
    explicit DeviceModel(const SimOptions& options);

    // Answers one command line (without its line end); the answer has no CR LF.
    // Unknown or malformed commands give "= ?", parameters the unit lacks "r 1".
    std::string answer(std::string_view line);

    const DeviceValues& values() const { return values_; }

private:
    enum class Reset { Factory, Parameters, Complete };

    bool lacks(int reg) const;
    std::string readRegister(int reg, bool factoryBank) const;
    std::string writeRegister(int reg, bool factoryBank, const std::vector<std::string>& args);
    std::string serviceCommand(const std::vector<std::string>& args);
    void factoryReset(Reset kind);
    std::string batteryAnswer() const;
    std::string temperatureAnswer() const;

    DeviceValues values_;
    std::uint32_t emc_, psn_;
    std::string firmware_;
    std::uint16_t featurePackage_;
    unsigned batteryMillivolts_;
    int temperatureC_;
    std::vector<int> lacking_;
    std::vector<int> refusingWrites_;
    std::vector<int> alteringWrites_;
    bool lacksTemperature_;
};

} // namespace devsim
