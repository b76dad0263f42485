// The sequence value: a byte string with its notation text form, e.g.
// "{'c 67 34'0dh 0ah}". Every byte sent to a device passes through it.
#pragma once

#include <cstdint>
#include <vector>

#include "vartype/Notation.h"
#include "vartype/VartypeIntf.h"

class CVTVector : public CVartypeIntf {
public:
    CVTVector() = default;
    CVTVector(const std::uint8_t* data, std::size_t size) { SetRaw(data, size); }

    ~CVTVector() override = default;
    // The raw form is the byte string itself, no length prefix, no terminator.
    void SetRaw(const void* data, std::size_t size) override;
    // Parses a notation text. Empties the value first; on failure returns 0 and
    // keeps the bytes appended before the fault. Characters after "}" are not read.
    std::size_t FromText(const char* text) override;
    // Writes "{ ", the bytes in displayFormat, " }".
    void ToText(std::ostream& stream) const override;
    std::size_t CopyRaw(void* buffer, std::size_t capacity) const override;
    int TypeId() const override { return s_typeId; }
    std::size_t RawSize() const override { return m_bytes.size(); }
    const void* RawData() const override { return m_bytes.data(); }
    int CompareRaw(const void* data, std::size_t size) const override;
    // A display format name, "append:<number>" or "insert:<position>,<number>".
    bool SetOption(const char* text) override;

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    int DisplayFormat() const { return m_displayFormat; }

    static CVartypeIntf* Make(void*) { return new CVTVector; }
    inline static int s_typeId = kTypeIdVector;

private:
    std::vector<std::uint8_t> m_bytes;
    int m_displayFormat = kFormatHex;
};
