// Variable processor: a store of named text variables and a small reference
// language that expands "$name", "${name:a:b}" and "${( rpn expression )}"
// inside texts. Owned by the main-program interface and offered to loaders.
//
// Not thread-safe: one thread at a time. No function lets an exception escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One item of the expression stack.
struct mini_vartype_t {
    enum : int { kInteger = 0, kString = 1, kName = 2 };

    int kind = kInteger;
    std::int32_t number = 0; // kind kInteger
    std::string text;        // kinds kString and kName

    static mini_vartype_t Integer(std::int32_t value) { return {kInteger, value, {}}; }
    static mini_vartype_t String(std::string value) { return {kString, 0, std::move(value)}; }
    static mini_vartype_t Name(std::string value) { return {kName, 0, std::move(value)}; }

    // The item as an expression result: integers in signed decimal, texts unchanged.
    std::string ToText() const;
};

using var_proc_stack_t = std::vector<mini_vartype_t>; // back() is the top

class var_processor_t;

// Base of the expression functions; on its own it is the function "nop".
class var_proc_rpn_func_t {
public:
    virtual ~var_proc_rpn_func_t() = default;
    virtual std::string_view Name() const { return "nop"; }
    // Applies the function to the stack; false if the operands do not fit
    // (the stack is then left as it was).
    virtual bool Apply(var_proc_stack_t& stack, var_processor_t& processor);
};

class var_processor_t {
public:
    var_processor_t();
    ~var_processor_t();
    var_processor_t(const var_processor_t&) = delete;
    var_processor_t& operator=(const var_processor_t&) = delete;
    var_processor_t(var_processor_t&&) noexcept;
    var_processor_t& operator=(var_processor_t&&) noexcept;

    // Creates or replaces a variable. True if it did not exist before; a
    // missing (null) name or value returns false and changes nothing.
    bool SetVariable(const char* name, const std::string& value);
    bool SetVariable(const char* name, const char* value);

    // True if the variable exists; out then receives its value (else untouched).
    bool GetVariable(std::string& out, const char* name) const;

    // Replaces every reference in text, left to right, without expanding
    // inserted text again. Returns the number of references replaced.
    int ExpandAll(std::string& text);

    // If a valid reference starts at position, replaces it in place and returns
    // the length of the inserted text; otherwise returns -1 and leaves text as is.
    int ExpandAt(std::string& text, std::size_t position);

    // The functions of the expression language, in lookup order.
    const std::vector<std::unique_ptr<var_proc_rpn_func_t>>& Functions() const { return functions_; }

private:
    struct Reference {
        std::size_t length = 0; // characters consumed from the "$"
        std::string replacement;
    };

    bool ParseReference(std::string_view text, std::size_t position, Reference& out);
    bool ParseBraced(std::string_view text, std::size_t position, Reference& out);
    bool Evaluate(std::string_view text, std::size_t& position, std::string& result);
    const std::string* Find(std::string_view name) const;

    std::map<std::string, std::string, std::less<>> variables_;
    var_proc_stack_t stack_;
    std::vector<std::unique_ptr<var_proc_rpn_func_t>> functions_;
};
