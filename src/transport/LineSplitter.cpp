#include "transport/LineSplitter.h"

const char* LineSplitter::LineEnd(std::uint8_t byte) {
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
