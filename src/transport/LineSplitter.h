// Splits received bytes into lines the way the transfer engine delivers them:
// CR or LF ends a line, the second character of a CR LF or LF CR pair ends
// none, and a line keeps at most 1023 characters (further characters
// overwrite the last one).
#pragma once

#include <cstddef>
#include <cstdint>

class LineSplitter {
public:
    static constexpr std::size_t kMaxLine = 1023;

    // Takes one byte. Returns the finished line (zero-terminated, without its
    // CR or LF) when the byte ends one, else null. The text stays valid until
    // the next call.
    // Runs once per received byte, hence inline.
    const char* Feed(std::uint8_t byte) {
        line_[length_] = static_cast<char>(byte);
        if (byte == '\r' || byte == '\n')
            return LineEnd(byte);
        lastEnd_ = 0;
        if (length_ < kMaxLine)
            ++length_;
        return nullptr;
    }

private:
    const char* LineEnd(std::uint8_t byte);

    char line_[kMaxLine + 1] = {};
    std::size_t length_ = 0;
    std::uint8_t lastEnd_ = 0; // 0 = none, else the CR or LF that ended the last line
};
