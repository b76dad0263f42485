/*
 * Turns received bytes into lines with LineAssembler, then decides each line's reply in
 * Interpreter::reply. Scenario checks run first in a fixed order: pulled cable, silence, restart
 * silence, ignored wake-ups, r6, overlong answer, overlong line, forced "= ?". Only a line that
 * passes all of them reaches DeviceModel::answer. Counters persist across calls, so scenario
 * numbers count commands from the start.
 */
#include "devsim/interpreter.h"

#include <algorithm>
#include <utility>

namespace devsim {

std::vector<LineAssembler::Line> LineAssembler::feed(std::string_view bytes) {
    std::vector<Line> lines;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            // Empty lines, including the second half of CR LF, produce nothing.
            if (!current_.empty() || overlong_)
                lines.push_back({current_, overlong_});
            current_.clear();
            overlong_ = false;
        } else if (c == '\b' || c == '\x7f') {
            // Once a line is cut, erasing is ignored, because the dropped characters are gone.
            if (!current_.empty() && !overlong_)
                current_.pop_back();
        } else if (current_.size() < kMaxLine) {
            current_ += c;
        } else {
            overlong_ = true;
        }
    }
    return lines;
}

namespace {

bool startsWithCommand(const std::string& command, const std::string& prefix) {
    if (prefix.empty() || command.compare(0, prefix.size(), prefix) != 0)
        return false;
    // The prefix must end at a word boundary: "c 12" matches "c 12 1" but not "c 126 1".
    return command.size() == prefix.size() || command[prefix.size()] == ' ';
}

} // namespace

Interpreter::Interpreter(const SimOptions& options)
    : model_(options), silent_(options.silent), ignoreWakeups_(options.ignoreWakeups),
      r6After_(options.r6AfterCommand), silentAfterReset_(options.silentAfterReset),
      overlongAfter_(options.overlongAfterCommand),
      overlongLength_(std::clamp(options.overlongLength, 0, 65536)), noise_(options.noise) {
    for (const QueryRepeat& q : options.queryRepeats)
        if (q.count > 0)
            repeats_.push_back({normalizeCommand(q.command), q.count});
    if (options.unplugAt.count > 0) {
        unplugPrefix_ = normalizeCommand(options.unplugAt.command);
        unplugCount_ = options.unplugAt.count;
    }
}

bool Interpreter::takePulledOut() {
    return std::exchange(pulledOut_, false);
}

std::string Interpreter::reply(const LineAssembler::Line& line) {
    // The cable comes out while this command is on its way: the unit neither sees nor counts it.
    if (!unplugPrefix_.empty() && unplugSeen_ < unplugCount_ &&
        startsWithCommand(normalizeCommand(line.text), unplugPrefix_) && ++unplugSeen_ == unplugCount_) {
        pulledOut_ = true;
        return {};
    }
    // Commands are counted only here, after the unplug check, so the unplugging line shifts no r6
    // or overlong count.
    ++commands_;
    if (silent_)
        return {};
    if (restartSilence_ > 0) {
        --restartSilence_;
        return {};
    }
    // Only connect lines count toward ignoreWakeups_; once that many have been swallowed, connects
    // are answered.
    if (isConnectCommand(line.text) && wakeupsIgnored_ < ignoreWakeups_) {
        ++wakeupsIgnored_;
        return {};
    }
    if (commands_ == r6After_)
        return "r6\r\n";
    if (commands_ == overlongAfter_)
        return std::string(static_cast<std::size_t>(overlongLength_), 'x');
    if (line.overlong)
        return "= ?\r\n" + noise_;
    const std::string normalized = normalizeCommand(line.text);
    for (RepeatRule& rule : repeats_) {
        if (rule.left > 0 && startsWithCommand(normalized, rule.prefix)) {
            --rule.left;
            return "= ?\r\n" + noise_;
        }
    }
    std::string answer = model_.answer(line.text);
    const std::string n = normalizeCommand(line.text);
    // A successful restart or reset leaves the next silentAfterReset_ lines unanswered.
    if (answer == "r 0" && (n == "c 126 1 0 0" || n.starts_with("c 126 d ")))
        restartSilence_ = silentAfterReset_;
    return answer + "\r\n" + noise_;
}

} // namespace devsim
