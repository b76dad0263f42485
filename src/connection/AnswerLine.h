// Reading one answer line of the device: fixed character positions, the
// success ("r 0") and refusal ("r 1") tests, the hexadecimal fields of an
// answer and the strtol-like number conversions. Decoders read answers only
// through this class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace conn {

// Converts text like the standard strtol: leading white space skipped, an
// optional sign, for base 16 an optional 0x prefix, digits of the base until
// the first other character. No digits give 0. Results beyond the 32-bit
// signed range are held at its limits. Base is 10 or 16 (2..36 accepted).
int32_t toInt(std::string_view text, int base);
inline int32_t hexToInt(std::string_view text) {
    return toInt(text, 16);
}
inline int32_t decToInt(std::string_view text) {
    return toInt(text, 10);
}

class AnswerLine {
public:
    AnswerLine() = default;
    explicit AnswerLine(std::string_view line) : m_text(line) {}

    const std::string& text() const { return m_text; }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }

    // "r", blank, "0" at positions 0 to 2.
    bool isSuccess() const { return startsWith("r 0"); }
    // "r", blank, "1": the device lacks the parameter.
    bool isRefusal() const { return startsWith("r 1"); }

    bool startsWith(std::string_view prefix) const { return m_text.starts_with(prefix); }
    bool contains(std::string_view part) const { return m_text.find(part) != std::string::npos; }

    // The character at pos, '\0' beyond the end of the line.
    char at(std::size_t pos) const { return pos < m_text.size() ? m_text[pos] : '\0'; }
    // The characters from pos (count of them, or to the end), clipped to the line.
    std::string field(std::size_t pos, std::size_t count = std::string::npos) const;
    std::string rest(std::size_t pos) const { return field(pos); }

    // A hexadecimal field of the answer: the count characters from pos (as
    // many as the line holds). The unit writes its fields as plain
    // hexadecimal digits, so a field with a sign ("00-f" is no -15), a blank
    // or any other character that is no hexadecimal digit is no value
    // (nullopt): the answer is malformed and its decoder takes nothing from
    // it. A field the line does not reach reads as 0; a value beyond the
    // 32-bit signed range is held at its limit.
    std::optional<int32_t> hexField(std::size_t pos, std::size_t count) const;
    // A hexadecimal field from pos (blanks before it skipped) to the next
    // blank or the end of the line, by the same rule.
    std::optional<int32_t> hexAt(std::size_t pos) const;
    // Decimal number starting at pos, and of only the count characters from
    // pos (strtol rules, see toInt).
    int32_t decAt(std::size_t pos) const { return toInt(restView(pos), 10); }
    int32_t decField(std::size_t pos, std::size_t count) const { return toInt(field(pos, count), 10); }

private:
    std::string_view restView(std::size_t pos) const;
    std::string m_text;
};

} // namespace conn
