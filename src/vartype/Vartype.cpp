// The registry of value types, the start-up registration and the holder.
#include "vartype/Vartype.h"

#include <sstream>

#include "vartype/VTTypes.h"
#include "vartype/VTVector.h"

namespace {

// Each Register call's result overwrites the class's s_typeId. The order of calls here is what
// makes those ids equal the kTypeId constants in VartypeIntf.h, so reordering these lines changes
// every id.
void RegisterStandardTypes(CVartypeRegistry& registry) {
    CVTFloat::s_typeId = registry.Register("float", &CVTFloat::Make);
    CVTString::s_typeId = registry.Register("string", &CVTString::Make);
    CVTIdentifier::s_typeId = registry.Register("identifier", &CVTIdentifier::Make);
    CVTVector::s_typeId = registry.Register("vector", &CVTVector::Make);
    CVTBool::s_typeId = registry.Register("bool", &CVTBool::Make);
    CVTUndef::s_typeId = registry.Register("undef", &CVTUndef::Make);
}

} // namespace

template <> CVartypeRegistry& CVartypeRegistry::Instance() {
    // Both statics are initialised once, thread-safely, on the first call:
    // the guard creates the registry (and deletes it at program end), then the
    // standard types are registered in their fixed order.
    static CGuard guard;
    // The comma expression runs the registration as a side effect of initialising a local static.
    // This happens once, after the guard has created s_instance.
    static const bool registered = (RegisterStandardTypes(*s_instance), true);
    (void)registered;
    if (s_instance == nullptr) {
        // Only reached after the guard has already run at program end.
        s_instance = new CClassRegistry;
    }
    return *s_instance;
}

void RegisterVartypes() {
    (void)CVartypeRegistry::Instance();
}

namespace {
// Registration at program start, before main and before any other thread.
const bool g_registeredAtStart = (RegisterVartypes(), true);
} // namespace

// The value comes from the one global registry, not from a holder's own registry.
std::unique_ptr<CVartypeIntf> CreateVartype(int typeId) {
    return std::unique_ptr<CVartypeIntf>(CVartypeRegistry::Instance().Create(typeId));
}

// Only the type and raw form are copied. Settings outside the raw form, such as a vector's display
// format, start at their defaults in the clone.
std::unique_ptr<CVartypeIntf> CloneVartype(const CVartypeIntf& source) {
    std::unique_ptr<CVartypeIntf> copy = CreateVartype(source.TypeId());
    if (copy) {
        copy->SetRaw(source.RawData(), source.RawSize());
    }
    return copy;
}

std::string VartypeToText(const CVartypeIntf& value) {
    std::ostringstream out;
    value.ToText(out);
    return out.str();
}

// ---- holder ----

CVartype::CVartype() : m_registry(&CVartypeRegistry::Instance()) {}

CVartype::CVartype(CVartypeRegistry& registry) : m_registry(&registry) {}

CVartype::CVartype(CVartypeIntf* value) : m_value(value), m_registry(&CVartypeRegistry::Instance()) {}

CVartype::~CVartype() {
    delete m_value;
}

// Copying goes through Assign, so the copy shares the source's registry but gets a fresh value
// with the raw form only; a display format is not carried over.
CVartype::CVartype(const CVartype& other) : m_registry(other.m_registry) {
    if (other.m_value != nullptr) {
        Assign(*other.m_value);
    }
}

// When both hold the same type, SetType keeps the existing object and only its raw form is
// replaced, so its display format survives. If the source's type is unknown to the registry, this
// holder ends up empty.
CVartype& CVartype::operator=(const CVartype& other) {
    if (this != &other) {
        m_registry = other.m_registry;
        if (other.m_value != nullptr) {
            Assign(*other.m_value);
        } else {
            Reset();
        }
    }
    return *this;
}

CVartype::CVartype(CVartype&& other) noexcept : m_value(other.m_value), m_registry(other.m_registry) {
    other.m_value = nullptr;
}

// An empty source leaves this holder empty too; its old value is deleted first.
CVartype& CVartype::operator=(CVartype&& other) noexcept {
    if (this != &other) {
        delete m_value;
        m_value = other.m_value;
        m_registry = other.m_registry;
        other.m_value = nullptr;
    }
    return *this;
}

// The value is created lazily through this holder's registry. The direct new is the fallback for a
// registry without "undef", so the reference is never to a null object.
CVartypeIntf& CVartype::Value() {
    if (m_value == nullptr) {
        m_value = m_registry->Create(CVTUndef::s_typeId);
        if (m_value == nullptr) {
            m_value = new CVTUndef; // a registry without "undef"
        }
    }
    return *m_value;
}

// The static undef is shared by all holders, and nothing is allocated for the const path.
const CVartypeIntf& CVartype::Value() const {
    static const CVTUndef undef;
    if (m_value == nullptr) {
        return undef;
    }
    return *m_value;
}

// An unknown id deletes the old value and leaves the holder empty.
void CVartype::SetType(int id) {
    if (m_value != nullptr && m_value->TypeId() == id) {
        return;
    }
    delete m_value;
    m_value = m_registry->Create(id);
}

void CVartype::Assign(const CVartypeIntf& source) {
    // Assigning the held value to itself returns at once, leaving the value untouched.
    if (&source == m_value) {
        return;
    }
    SetType(source.TypeId());
    if (m_value != nullptr) {
        m_value->SetRaw(source.RawData(), source.RawSize());
    }
}

// Passing the held pointer again is a no-op, so the holder never deletes a value it then keeps.
void CVartype::Reset(CVartypeIntf* value) {
    if (value != m_value) {
        delete m_value;
        m_value = value;
    }
}

CVartypeIntf* CVartype::Release() {
    CVartypeIntf* value = m_value;
    m_value = nullptr;
    return value;
}
