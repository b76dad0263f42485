/*
 * Implements the stack operations of the variable processor's expression language and the
 * number-text conversions they use. Each Apply first checks the depth and kinds of the top items
 * and returns false with the stack unchanged when they do not fit; on success it replaces or pops
 * items in place. rcl and sto reach the processor's variables.
 */
#include "varproc/RpnFunctions.h"

#include "vartype/StrToInt.h"

#include <limits>

namespace {

bool Has(const var_proc_stack_t& stack, std::size_t count) {
    return stack.size() >= count;
}

// The item count places below the top (0 = top).
mini_vartype_t& Below(var_proc_stack_t& stack, std::size_t depth) {
    // Callers check Has first: with fewer than depth + 1 items the index wraps round and is out of
    // range.
    return stack[stack.size() - 1 - depth];
}

} // namespace

std::int32_t VarProcStrToInt32(std::string_view text, int base) {
    return vartype::StrToInt32(text, base);
}

std::string VarProcInt32ToStr(std::int32_t value, int base) {
    if (base == 10)
        return std::to_string(value);
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Bases other than 10 work on the unsigned bit pattern, so -1 in base 16 gives "ffffffff".
    auto rest = static_cast<std::uint32_t>(value);
    // 32 binary digits of a full 32-bit value fit, with one byte to spare.
    char buffer[33];
    std::size_t pos = sizeof buffer;
    do {
        buffer[--pos] = kDigits[rest % static_cast<std::uint32_t>(base)];
        rest /= static_cast<std::uint32_t>(base);
    } while (rest != 0);
    return std::string(buffer + pos, sizeof buffer - pos);
}

// The base operation leaves the stack as it is and succeeds.
bool var_proc_rpn_func_t::Apply(var_proc_stack_t&, var_processor_t&) {
    return true;
}

bool rpn_convert_numstr_to_int::Apply(var_proc_stack_t& stack, var_processor_t&) {
    if (!Has(stack, 1) || stack.back().kind != mini_vartype_t::kString)
        return false;
    stack.back() = mini_vartype_t::Integer(VarProcStrToInt32(stack.back().text, base_));
    return true;
}

bool rpn_convert_int_to_numstr::Apply(var_proc_stack_t& stack, var_processor_t&) {
    if (!Has(stack, 1) || stack.back().kind != mini_vartype_t::kInteger)
        return false;
    stack.back() = mini_vartype_t::String(VarProcInt32ToStr(stack.back().number, base_));
    return true;
}

bool rpn_swap::Apply(var_proc_stack_t& stack, var_processor_t&) {
    if (!Has(stack, 2))
        return false;
    std::swap(Below(stack, 0), Below(stack, 1));
    return true;
}

bool rpn_cat::Apply(var_proc_stack_t& stack, var_processor_t&) {
    if (!Has(stack, 2) || Below(stack, 0).kind != mini_vartype_t::kString ||
        Below(stack, 1).kind != mini_vartype_t::kString)
        return false;
    // The top is appended to the item below and then popped: 'ab' 'cd' cat leaves 'abcd'.
    Below(stack, 1).text += Below(stack, 0).text;
    stack.pop_back();
    return true;
}

bool rpn_rcl::Apply(var_proc_stack_t& stack, var_processor_t& processor) {
    if (!Has(stack, 1) || stack.back().kind != mini_vartype_t::kName)
        return false;
    std::string value;
    // A missing variable gives the text #unknown instead of a failure, so the expression goes on.
    if (!processor.GetVariable(value, stack.back().text.c_str()))
        value = "#unknown";
    stack.back() = mini_vartype_t::String(std::move(value));
    return true;
}

bool rpn_sto::Apply(var_proc_stack_t& stack, var_processor_t& processor) {
    if (!Has(stack, 2) || Below(stack, 0).kind != mini_vartype_t::kName ||
        Below(stack, 1).kind != mini_vartype_t::kString)
        return false;
    // The value lies below the name: 'v' x sto stores v in x and leaves neither item on the stack.
    processor.SetVariable(Below(stack, 0).text.c_str(), Below(stack, 1).text);
    stack.pop_back();
    stack.pop_back();
    return true;
}
