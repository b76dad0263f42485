// The comparison rule of the text-like value types (string, identifier, vector).
#pragma once

#include <cstddef>
#include <cstdint>

// Compares own bytes (the first min(size, ownSize)) with the bytes at data up
// to their first zero byte, reading at most size bytes at data. Unsigned
// bytes; on an equal common prefix the shorter side is the smaller.
inline int CompareTextRule(const void* own, std::size_t ownSize, const void* data, std::size_t size) {
    const auto* a = static_cast<const std::uint8_t*>(own);
    const auto* b = static_cast<const std::uint8_t*>(data);
    const std::size_t n = size < ownSize ? size : ownSize;
    std::size_t m = 0;
    if (b != nullptr) {
        while (m < size && b[m] != 0) {
            ++m;
        }
    }
    const std::size_t common = n < m ? n : m;
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    if (n < m) {
        return -1;
    }
    return n > m ? 1 : 0;
}
