// A registry of named types: each registered name gets a small integer id, and
// a new object of any registered type can be created from its id.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

template <class T> class CClassRegistry {
public:
    // Creates a new object. The argument is passed through from Create.
    using Factory = T* (*)(void* argument);

    // Frees the registry at program end.
    class CGuard {
    public:
        CGuard() {
            if (s_instance == nullptr) {
                s_instance = new CClassRegistry;
            }
        }
        ~CGuard() {
            delete s_instance;
            s_instance = nullptr;
        }
        CGuard(const CGuard&) = delete;
        CGuard& operator=(const CGuard&) = delete;
    };

    // The registry, created empty on the first call (thread-safe).
    static CClassRegistry& Instance() {
        static CGuard guard;
        if (s_instance == nullptr) {
            // Only reached after the guard has already run at program end.
            s_instance = new CClassRegistry;
        }
        return *s_instance;
    }

    // Registers name with its factory and returns its type id. A name already
    // registered (exact, case-sensitive) keeps its id and gets the new factory;
    // a warning is written to standard error.
    int Register(const std::string& name, Factory factory) {
        for (std::size_t id = 0; id < m_names.size(); ++id) {
            if (m_names[id] == name) {
                std::fprintf(stderr, "WARNING: Type '%s' already registered", name.c_str());
                m_factories[id] = factory;
                return static_cast<int>(id);
            }
        }
        m_names.push_back(name);
        m_factories.push_back(factory);
        return static_cast<int>(m_names.size() - 1);
    }

    // A new object from the factory of id, or null if id is not registered.
    // The caller owns the object.
    T* Create(int id, void* argument = nullptr) const {
        if (id < 0 || static_cast<std::size_t>(id) >= m_factories.size() || m_factories[id] == nullptr) {
            return nullptr;
        }
        return m_factories[id](argument);
    }

    // Number of registered types; name of an id ("" if unknown); id of a name (-1 if unknown).
    std::size_t Count() const { return m_names.size(); }
    std::string Name(int id) const {
        if (id < 0 || static_cast<std::size_t>(id) >= m_names.size()) {
            return std::string();
        }
        return m_names[id];
    }
    int Find(const std::string& name) const {
        for (std::size_t id = 0; id < m_names.size(); ++id) {
            if (m_names[id] == name) {
                return static_cast<int>(id);
            }
        }
        return -1;
    }

    CClassRegistry(const CClassRegistry&) = delete;
    CClassRegistry& operator=(const CClassRegistry&) = delete;

private:
    CClassRegistry() = default;
    ~CClassRegistry() = default;

    std::vector<std::string> m_names;
    std::vector<Factory> m_factories;

    inline static CClassRegistry* s_instance = nullptr;
};
