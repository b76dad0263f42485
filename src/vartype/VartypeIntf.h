// The value interface shared by every value type, and the fixed type ids.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "vartype/ClassRegistry.h"

// Type ids. They follow the order in which the standard types are registered
// at start-up, so they never change.
constexpr int kTypeIdFloat = 0;
constexpr int kTypeIdString = 1;
constexpr int kTypeIdIdentifier = 2;
constexpr int kTypeIdVector = 3;
constexpr int kTypeIdBool = 4;
constexpr int kTypeIdUndef = 5;

// A typed value. Values cross threads as type id plus raw bytes: the receiver
// creates a value of the same type id through the registry and hands it the
// sender's raw form (SetRaw(other.RawData(), other.RawSize())).
//
// The virtual operations keep this order. None of them throws (apart from the
// platform's allocation failure); malformed input is reported by return values.
class CVartypeIntf {
public:
    virtual ~CVartypeIntf() = default;

    // Replaces the value by the given raw form (size bytes at data). A null data
    // pointer is treated as an empty raw form.
    virtual void SetRaw(const void* data, std::size_t size) = 0;

    // Parses the type's text form at the start of a zero-terminated text.
    // Returns the number of characters consumed, 0 when the text does not start
    // with a valid text form of the type (or text is null).
    virtual std::size_t FromText(const char* text) = 0;

    // Writes the value's text form to the stream.
    virtual void ToText(std::ostream& stream) const = 0;

    // Copies at most capacity bytes of the raw form into buffer and returns the
    // number of bytes written. Never writes beyond buffer[capacity - 1].
    virtual std::size_t CopyRaw(void* buffer, std::size_t capacity) const = 0;

    // The id under which the value's type is registered.
    virtual int TypeId() const = 0;

    // Size and address of the raw form. RawData may be null when RawSize is 0.
    virtual std::size_t RawSize() const = 0;
    virtual const void* RawData() const = 0;

    // Compares the value with the raw form of size bytes at data:
    // -1 (value smaller), 0 (equal) or 1 (value greater). Reads at most size
    // bytes at data.
    virtual int CompareRaw(const void* data, std::size_t size) const = 0;

    // Applies an option such as a display format name. Returns true if applied;
    // unknown options change nothing and return false.
    virtual bool SetOption(const char* text);
};

// The one registry of value types. Its first use creates it and registers the
// six standard types in their fixed order (float, string, identifier, vector,
// bool, undef); it is deleted at program end by its guard.
template <> CClassRegistry<CVartypeIntf>& CClassRegistry<CVartypeIntf>::Instance();

using CVartypeRegistry = CClassRegistry<CVartypeIntf>;
