// The value types besides the sequence: float, string, identifier, bool, undef.
#pragma once

#include <cstdint>
#include <string>

#include "vartype/Notation.h"
#include "vartype/VartypeIntf.h"

// One double. Raw form: its 8 bytes in machine order. Text: a number item.
class CVTFloat : public CVartypeIntf {
public:
    CVTFloat() = default;
    explicit CVTFloat(double value) : m_value(value) {}

    void SetRaw(const void* data, std::size_t size) override;
    std::size_t FromText(const char* text) override;
    void ToText(std::ostream& stream) const override;
    std::size_t CopyRaw(void* buffer, std::size_t capacity) const override;
    int TypeId() const override { return s_typeId; }
    std::size_t RawSize() const override { return sizeof(double); }
    const void* RawData() const override { return &m_value; }
    int CompareRaw(const void* data, std::size_t size) const override;
    bool SetOption(const char* text) override;

    double Value() const { return m_value; }
    int DisplayFormat() const { return m_displayFormat; }

    static CVartypeIntf* Make(void*) { return new CVTFloat; }
    inline static int s_typeId = kTypeIdFloat;

private:
    double m_value = 0.0;
    int m_displayFormat = kFormatDec;
};

// Common part of the two text types: raw form = the characters, no terminator.
class CVTTextBase : public CVartypeIntf {
public:
    void SetRaw(const void* data, std::size_t size) override;
    // Copies n = min(capacity, length) characters; a terminating zero follows
    // them only when it still fits (n < capacity).
    std::size_t CopyRaw(void* buffer, std::size_t capacity) const override;
    std::size_t RawSize() const override { return m_text.size(); }
    const void* RawData() const override { return m_text.data(); }
    int CompareRaw(const void* data, std::size_t size) const override;

    const std::string& Text() const { return m_text; }

protected:
    std::string m_text;
};

// A text; text form: quoted and escaped ("'it\'s'").
class CVTString : public CVTTextBase {
public:
    CVTString() = default;
    explicit CVTString(std::string text) { m_text = std::move(text); }

    std::size_t FromText(const char* text) override;
    void ToText(std::ostream& stream) const override;
    int TypeId() const override { return s_typeId; }

    static CVartypeIntf* Make(void*) { return new CVTString; }
    inline static int s_typeId = kTypeIdString;
};

// A name made of letters, digits and "_", not starting with a digit.
class CVTIdentifier : public CVTTextBase {
public:
    CVTIdentifier() = default;
    explicit CVTIdentifier(std::string text) { m_text = std::move(text); }

    std::size_t FromText(const char* text) override;
    void ToText(std::ostream& stream) const override;
    int TypeId() const override { return s_typeId; }

    static CVartypeIntf* Make(void*) { return new CVTIdentifier; }
    inline static int s_typeId = kTypeIdIdentifier;
};

// One byte, 0 = false, 1 = true; text form "true" / "false".
class CVTBool : public CVartypeIntf {
public:
    CVTBool() = default;
    explicit CVTBool(bool value) : m_value(value ? 1 : 0) {}

    void SetRaw(const void* data, std::size_t size) override;
    std::size_t FromText(const char* text) override;
    void ToText(std::ostream& stream) const override;
    std::size_t CopyRaw(void* buffer, std::size_t capacity) const override;
    int TypeId() const override { return s_typeId; }
    std::size_t RawSize() const override { return 1; }
    const void* RawData() const override { return &m_value; }
    int CompareRaw(const void* data, std::size_t size) const override;

    std::uint8_t Value() const { return m_value; }

    static CVartypeIntf* Make(void*) { return new CVTBool; }
    inline static int s_typeId = kTypeIdBool;

private:
    std::uint8_t m_value = 0;
};

// No value; accepts no text and writes "undef".
class CVTUndef : public CVartypeIntf {
public:
    void SetRaw(const void*, std::size_t) override {}
    std::size_t FromText(const char*) override { return 0; }
    void ToText(std::ostream& stream) const override;
    std::size_t CopyRaw(void*, std::size_t) const override { return 0; }
    int TypeId() const override { return s_typeId; }
    std::size_t RawSize() const override { return 0; }
    const void* RawData() const override { return nullptr; }
    int CompareRaw(const void* data, std::size_t size) const override;

    static CVartypeIntf* Make(void*) { return new CVTUndef; }
    inline static int s_typeId = kTypeIdUndef;
};
