// The functions of the variable processor's reverse-Polish expression language.
#pragma once

#include "varproc/VarProcessor.h"

// Pops a string and pushes the integer read from it in the given base, with
// the strtol rules (blanks and a sign allowed, stops at the first non-digit,
// clamps to the 32-bit limits).
class rpn_convert_numstr_to_int : public var_proc_rpn_func_t {
public:
    rpn_convert_numstr_to_int(int base, std::string_view name) : base_(base), name_(name) {}
    std::string_view Name() const override { return name_; }
    bool Apply(var_proc_stack_t& stack, var_processor_t& processor) override;

private:
    int base_;
    std::string_view name_;
};

// Pops an integer and pushes its text in the given base (lower-case letters;
// base 10 signed, the other bases show the unsigned 32-bit value).
class rpn_convert_int_to_numstr : public var_proc_rpn_func_t {
public:
    rpn_convert_int_to_numstr(int base, std::string_view name) : base_(base), name_(name) {}
    std::string_view Name() const override { return name_; }
    bool Apply(var_proc_stack_t& stack, var_processor_t& processor) override;

private:
    int base_;
    std::string_view name_;
};

// Exchanges the top two items.
class rpn_swap : public var_proc_rpn_func_t {
public:
    std::string_view Name() const override { return "swap"; }
    bool Apply(var_proc_stack_t& stack, var_processor_t& processor) override;
};

// Pops two strings and pushes the lower one followed by the upper one.
class rpn_cat : public var_proc_rpn_func_t {
public:
    std::string_view Name() const override { return "cat"; }
    bool Apply(var_proc_stack_t& stack, var_processor_t& processor) override;
};

// Pops a name and pushes the variable's value as a string ("#unknown" if none).
class rpn_rcl : public var_proc_rpn_func_t {
public:
    std::string_view Name() const override { return "rcl"; }
    bool Apply(var_proc_stack_t& stack, var_processor_t& processor) override;
};

// Pops a name and the string below it and stores the string in the variable.
class rpn_sto : public var_proc_rpn_func_t {
public:
    std::string_view Name() const override { return "sto"; }
    bool Apply(var_proc_stack_t& stack, var_processor_t& processor) override;
};

// The strtol reading of text in base 2..36, clamped to the 32-bit range.
// Stops at the end of text, so embedded or missing terminators are safe.
std::int32_t VarProcStrToInt32(std::string_view text, int base);

// value as digits in base 2..36, lower-case; base 10 signed, others unsigned 32-bit.
std::string VarProcInt32ToStr(std::int32_t value, int base);
