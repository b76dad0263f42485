#include "transport/LineSplitter.h"

const char* LineSplitter::Feed(std::uint8_t byte) {
    line_[length_] = static_cast<char>(byte);
    if (byte == '\r' || byte == '\n') {
        if ((byte == '\n' && lastEnd_ == '\r') || (byte == '\r' && lastEnd_ == '\n')) {
            // Second half of a pair: ends no line, and the remembered end stays,
            // so "A" CR LF LF gives only "A".
            length_ = 0;
            return nullptr;
        }
        line_[length_] = '\0';
        lastEnd_ = byte;
        length_ = 0;
        return line_;
    }
    lastEnd_ = 0;
    if (length_ < kMaxLine)
        ++length_;
    return nullptr;
}
