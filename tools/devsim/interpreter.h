// Turns the received byte stream into command lines and each line into the bytes the unit sends
// back, applying the behaviour scenarios (silence, ignored wake-ups, "= ?", r6, noise, ...).
#pragma once

#include "devsim/device_model.h"

#include <string>
#include <string_view>
#include <vector>

namespace devsim {

// Collects received bytes into lines. CR or LF ends a line (CR LF counts once, empty lines are
// dropped); BS and DEL erase the last character, so a technician can correct typing. A line longer
// than kMaxLine is cut: the rest up to the line end is discarded and the line is marked overlong.
class LineAssembler {
public:
    static constexpr std::size_t kMaxLine = 200;

    struct Line {
        std::string text;
        bool overlong = false;
    };

    // Feeds bytes; returns the lines they complete.
    std::vector<Line> feed(std::string_view bytes);

private:
    std::string current_;
    bool overlong_ = false;
};

class Interpreter {
public:
    explicit Interpreter(const SimOptions& options);

    // The complete reply (with CR LF, noise and so on) to one received line; empty for no reply.
    std::string reply(const LineAssembler::Line& line);

    const DeviceModel& model() const { return model_; }
    // True once after the line that pulls the adapter cable out (SimOptions::unplugAt) was given
    // to reply(); that line got no answer and never reached the unit.
    bool takePulledOut();
    int commandCount() const { return commands_; }

private:
    DeviceModel model_;
    bool silent_;
    int ignoreWakeups_;
    int r6After_;
    int silentAfterReset_;
    int restartSilence_ = 0; // commands still unanswered while the unit restarts
    int overlongAfter_;
    int overlongLength_;
    std::string noise_;
    struct RepeatRule {
        std::string prefix; // normalised
        int left;
    };
    std::vector<RepeatRule> repeats_;
    int commands_ = 0;
    int wakeupsIgnored_ = 0;
    std::string unplugPrefix_; // normalised; empty: never
    int unplugCount_ = 0;      // the occurrence that pulls the cable out
    int unplugSeen_ = 0;
    bool pulledOut_ = false;
};

} // namespace devsim
