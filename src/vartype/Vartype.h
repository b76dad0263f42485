// The holder of one value, and the start-up registration of the standard types.
#pragma once

#include <memory>
#include <string>

#include "vartype/VartypeIntf.h"

// Registers float, string, identifier, vector, bool and undef, in this order,
// exactly once, and stores each returned id in its class. Safe to call more
// than once and from any thread; the registry's first use calls it as well.
void RegisterVartypes();

// A new value of type id from the registry (null for an unknown id).
std::unique_ptr<CVartypeIntf> CreateVartype(int typeId);

// A new value of the same type with the same raw form (null for an unregistered type).
std::unique_ptr<CVartypeIntf> CloneVartype(const CVartypeIntf& source);

// The value's text form as a string.
std::string VartypeToText(const CVartypeIntf& value);

// Owns one value (or none) and creates values through a registry.
class CVartype {
public:
    CVartype();
    explicit CVartype(CVartypeRegistry& registry);
    // Takes ownership of value (may be null).
    explicit CVartype(CVartypeIntf* value);
    virtual ~CVartype();

    // Copies hold a value of the same type with the same raw form.
    CVartype(const CVartype& other);
    CVartype& operator=(const CVartype& other);
    CVartype(CVartype&& other) noexcept;
    CVartype& operator=(CVartype&& other) noexcept;

    // The held value; an empty holder first creates an "undef" value.
    CVartypeIntf& Value();
    // The held value, or a shared "undef" value when the holder is empty (nothing is created).
    const CVartypeIntf& Value() const;
    // The held value itself, null when the holder is empty.
    const CVartypeIntf* Held() const { return m_value; }
    // True when no value is held.
    bool Empty() const { return m_value == nullptr; }

    // Holds a value of type id: keeps the held value if it already has that
    // type, otherwise deletes it and holds a new one (none for an unknown id).
    void SetType(int id);

    // SetType(source's type id), then SetRaw(source's raw form).
    void Assign(const CVartypeIntf& source);

    // Replaces the held value by value (ownership taken; may be null).
    void Reset(CVartypeIntf* value = nullptr);
    // Gives up ownership of the held value (may be null); the holder becomes empty.
    CVartypeIntf* Release();

    CVartypeRegistry& Registry() const { return *m_registry; }

private:
    CVartypeIntf* m_value = nullptr;
    CVartypeRegistry* m_registry;
};
