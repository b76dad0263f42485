/*
 * Expands variable references in text: $name, $$ for a literal dollar, ${name:a:b} for a cut of
 * the value, and ${( ... )} for a reverse-Polish expression whose top stack item becomes the text.
 * ExpandAll and ExpandAt find references, ParseReference and ParseBraced read one and build its
 * replacement, and Evaluate runs expressions on the member stack through the operations registered
 * in the constructor, which read and change variables through GetVariable and SetVariable. Unknown
 * names give #unknown, an empty expression #empty. Allocation failures are caught and turned into
 * failure results, with the text left as it was.
 */
#include "varproc/VarProcessor.h"

#include "varproc/RpnFunctions.h"

#include <climits>

namespace {

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c);
}
// Blanks and control characters separate expression tokens (bytes above 0x7f do not).
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Reads a name at position; returns its length (0 if none starts there).
std::size_t NameLength(std::string_view text, std::size_t position) {
    if (position >= text.size() || !IsNameStart(text[position]))
        return 0;
    std::size_t end = position + 1;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    return end - position;
}

// Reads a decimal integer with an optional sign for a cut; at least one digit.
// Values far beyond any text length are held at a large bound, so a huge
// count cuts everything instead of wrapping round to a small one.
bool ReadCut(std::string_view text, std::size_t& position, long long& value) {
    std::size_t p = position;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= text.size() || !IsDigit(text[p]))
        return false;
    // Digits stop counting once the magnitude reaches 2^50 but are still consumed, so a long run
    // of nines gives a value at most about ten times 2^50 and the position still lands after the
    // last digit.
    constexpr long long kBound = 1LL << 50;
    long long magnitude = 0;
    for (; p < text.size() && IsDigit(text[p]); ++p) {
        if (magnitude < kBound)
            magnitude = magnitude * 10 + (text[p] - '0');
    }
    value = negative ? -magnitude : magnitude;
    position = p;
    return true;
}

// Reads a quoted string at position (on the opening quote). On success,
// position is after the closing quote.
bool ReadQuoted(std::string_view text, std::size_t& position, std::string& out) {
    // On failure position is not moved; \x and \0 are refused, so a quoted text carries no hex or
    // NUL escape.
    std::size_t p = position + 1;
    while (p < text.size()) {
        const char c = text[p++];
        if (c == '\'') {
            position = p;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape and fails like a missing quote.
        if (p >= text.size())
            return false;
        const char e = text[p++];
        switch (e) {
        case 'a':
            out += '\x07';
            break;
        case 'b':
            out += '\x08';
            break;
        case 'e':
            out += '\x1b';
            break;
        case 'f':
            out += '\x0c';
            break;
        case 'n':
            out += '\x0a';
            break;
        case 'r':
            out += '\x0d';
            break;
        case 't':
            out += '\x09';
            break;
        case 'v':
            out += '\x0b';
            break;
        case 'x':
        case '0':
            return false;
        default:
            out += e;
            break; // \' \" \\ and any other character: itself
        }
    }
    return false; // no closing quote
}

} // namespace

std::string mini_vartype_t::ToText() const {
    // Names and strings both give their text; only integers are formatted.
    return kind == kInteger ? std::to_string(number) : text;
}

var_processor_t::var_processor_t() {
    // Registration order is search order in Evaluate: the first function whose Name matches is
    // used.
    functions_.push_back(std::make_unique<var_proc_rpn_func_t>());
    functions_.push_back(std::make_unique<rpn_convert_numstr_to_int>(16, "hexstr2num"));
    functions_.push_back(std::make_unique<rpn_convert_numstr_to_int>(10, "decstr2num"));
    functions_.push_back(std::make_unique<rpn_convert_numstr_to_int>(8, "octstr2num"));
    functions_.push_back(std::make_unique<rpn_convert_numstr_to_int>(2, "binstr2num"));
    functions_.push_back(std::make_unique<rpn_convert_int_to_numstr>(16, "num2hexstr"));
    functions_.push_back(std::make_unique<rpn_convert_int_to_numstr>(10, "num2decstr"));
    functions_.push_back(std::make_unique<rpn_convert_int_to_numstr>(8, "num2octstr"));
    functions_.push_back(std::make_unique<rpn_convert_int_to_numstr>(2, "num2binstr"));
    functions_.push_back(std::make_unique<rpn_swap>());
    functions_.push_back(std::make_unique<rpn_cat>());
    functions_.push_back(std::make_unique<rpn_rcl>());
    functions_.push_back(std::make_unique<rpn_sto>());
}

var_processor_t::~var_processor_t() = default;
var_processor_t::var_processor_t(var_processor_t&&) noexcept = default;
var_processor_t& var_processor_t::operator=(var_processor_t&&) noexcept = default;

bool var_processor_t::SetVariable(const char* name, const std::string& value) {
    if (name == nullptr)
        return false;
    try {
        // insert_or_assign reports true only for a new name: overwriting an existing variable
        // stores the value and returns false.
        return variables_.insert_or_assign(std::string(name), value).second;
    } catch (...) {
        return false;
    }
}

bool var_processor_t::SetVariable(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return false;
    try {
        return SetVariable(name, std::string(value));
    } catch (...) {
        return false;
    }
}

bool var_processor_t::GetVariable(std::string& out, const char* name) const {
    if (name == nullptr)
        return false;
    // The pointer points into the map and stays valid only while the map is unchanged; it is
    // copied out at once.
    const std::string* value = Find(name);
    if (value == nullptr)
        return false;
    try {
        out = *value;
    } catch (...) {
        return false;
    }
    return true;
}

const std::string* var_processor_t::Find(std::string_view name) const {
    const auto it = variables_.find(name);
    return it == variables_.end() ? nullptr : &it->second;
}

int var_processor_t::ExpandAll(std::string& text) {
    // Built into a new text and swapped in at the end: one pass, and the
    // inserted texts are never searched, exactly as if each reference had
    // been replaced in place and the search resumed after the insertion.
    try {
        std::string out;
        std::size_t copied = 0;
        int count = 0;
        // Example: with x = "1", "a$x$$b" becomes "a1$b": each search resumes at copied, so the
        // "$" put in for $$ is never looked at again.
        std::size_t dollar = text.find('$');
        while (dollar != std::string::npos) {
            Reference ref;
            // count stops at INT_MAX so the returned int cannot overflow; references after that
            // stay as they are.
            if (count < INT_MAX && ParseReference(text, dollar, ref)) {
                out.append(text, copied, dollar - copied);
                out += ref.replacement;
                copied = dollar + ref.length;
                ++count;
                dollar = text.find('$', copied);
            } else {
                // A dollar that starts no valid reference, e.g. "$5" or a lone "$" at the end, is
                // kept and the search moves one past it.
                dollar = text.find('$', dollar + 1);
            }
        }
        // With nothing replaced the text is left as is and out is dropped.
        if (count > 0) {
            out.append(text, copied, std::string::npos);
            text.swap(out);
        }
        return count;
    } catch (...) {
        return 0; // text untouched
    }
}

int var_processor_t::ExpandAt(std::string& text, std::size_t position) {
    try {
        Reference ref;
        if (!ParseReference(text, position, ref) ||
            ref.replacement.size() > static_cast<std::size_t>(INT_MAX))
            return -1;
        text.replace(position, ref.length, ref.replacement);
        return static_cast<int>(ref.replacement.size());
    } catch (...) {
        return -1; // replace gives the strong guarantee: text untouched
    }
}

bool var_processor_t::ParseReference(std::string_view text, std::size_t position, Reference& out) {
    // At least one character must follow the dollar: a trailing "$" is no reference.
    if (position >= text.size() || text[position] != '$' || position + 1 >= text.size())
        return false;
    const char next = text[position + 1];
    if (next == '$') {
        out.replacement.assign(1, '$'); // not = "$": works round a false -Wrestrict of GCC 12
        out.length = 2;
        return true;
    }
    if (next == '{')
        return ParseBraced(text, position, out);
    const std::size_t nameLength = NameLength(text, position + 1);
    if (nameLength == 0)
        return false;
    const std::string* value = Find(text.substr(position + 1, nameLength));
    // Example: "$abc-d" reads the name abc, since names end at the first non-name character, and
    // replaces four characters.
    out.replacement = value != nullptr ? *value : "#unknown";
    out.length = 1 + nameLength;
    return true;
}

bool var_processor_t::ParseBraced(std::string_view text, std::size_t position, Reference& out) {
    std::size_t p = position + 2; // after "${"
    // Evaluate leaves p on the expression's closing parenthesis, which must be followed directly
    // by "}".
    if (p < text.size() && text[p] == '(') {
        ++p;
        std::string result;
        if (!Evaluate(text, p, result)) // p ends on the closing ")"
            return false;
        ++p;
        if (p >= text.size() || text[p] != '}')
            return false;
        out.replacement = std::move(result);
        // The length runs from the dollar through the closing brace: "${(1 2)}" gives 8 and the
        // replacement "2".
        out.length = p + 1 - position;
        return true;
    }

    const std::size_t nameLength = NameLength(text, p);
    if (nameLength == 0)
        return false;
    const std::string_view name = text.substr(p, nameLength);
    p += nameLength;

    bool hasA = false, hasB = false;
    long long a = 0, b = 0;
    // ${name:a} drops the first a characters of the value, and ${name:a:b} then keeps at most b of
    // the rest.
    if (p < text.size() && text[p] == ':') {
        ++p;
        if (!ReadCut(text, p, a))
            return false;
        hasA = true;
        if (p < text.size() && text[p] == ':') {
            ++p;
            if (!ReadCut(text, p, b))
                return false;
            hasB = true;
        }
    }
    // Anything but the closing brace here, such as a third cut or a blank, makes the whole
    // reference invalid, so it stays in the text.
    if (p >= text.size() || text[p] != '}')
        return false;

    const std::string* value = Find(name);
    if (value == nullptr) {
        out.replacement = "#unknown";
    } else {
        std::string_view cut = *value;
        // Zero or negative cuts change nothing, and a start past the end leaves an empty text:
        // value "abcdef" with ${v:2:3} gives "cde", with ${v:10} gives "".
        if (hasA && a > 0)
            cut.remove_prefix(static_cast<unsigned long long>(a) >= cut.size() ? cut.size()
                                                                               : static_cast<std::size_t>(a));
        if (hasB && b > 0 && static_cast<unsigned long long>(b) < cut.size())
            cut = cut.substr(0, static_cast<std::size_t>(b));
        out.replacement = std::string(cut);
    }
    out.length = p + 1 - position;
    return true;
}

bool var_processor_t::Evaluate(std::string_view text, std::size_t& position, std::string& result) {
    // The member stack is cleared at the start as well as the end, so items left by a failed
    // evaluation never reach the next one.
    stack_.clear();
    std::size_t p = position;
    auto skipBlanks = [&] {
        while (p < text.size() && IsBlank(text[p]))
            ++p;
    };

    skipBlanks();
    while (true) {
        if (p >= text.size())
            return false;
        const char c = text[p];
        if (c == ')')
            break;

        // A sign belongs to a number only when a digit follows directly; a lone "-" is no token
        // and fails below.
        const bool signedNumber = (c == '-' || c == '+') && p + 1 < text.size() && IsDigit(text[p + 1]);
        if (IsDigit(c) || signedNumber) {
            // Accumulated in 32 bits: larger numbers wrap round.
            const bool negative = c == '-';
            if (signedNumber)
                ++p;
            std::uint32_t value = 0;
            while (p < text.size() && IsDigit(text[p]))
                value = value * 10u + static_cast<std::uint32_t>(text[p++] - '0');
            // Negation is done unsigned and cast back, so "-2147483648" gives the 32-bit minimum
            // without signed overflow.
            if (negative)
                value = 0u - value;
            stack_.push_back(mini_vartype_t::Integer(static_cast<std::int32_t>(value)));
        } else if (c == '\'') {
            std::string s;
            // ReadQuoted moves p past the closing quote; a bad escape or a missing quote fails the
            // whole expression.
            if (!ReadQuoted(text, p, s))
                return false;
            stack_.push_back(mini_vartype_t::String(std::move(s)));
        } else if (const std::size_t nameLength = NameLength(text, p); nameLength != 0) {
            const std::string_view name = text.substr(p, nameLength);
            p += nameLength;
            var_proc_rpn_func_t* function = nullptr;
            for (const auto& f : functions_) {
                // A name that matches no function is pushed as a name item for rcl or sto: "'v' x
                // sto" stores v in x.
                if (f->Name() == name) {
                    function = f.get();
                    break;
                }
            }
            if (function != nullptr) {
                // An operation that refuses its operands fails the expression, and the reference
                // is then left unexpanded.
                if (!function->Apply(stack_, *this))
                    return false;
            } else {
                stack_.push_back(mini_vartype_t::Name(std::string(name)));
            }
        } else {
            // Any other character, such as '$' or a byte above 0x7f, ends the evaluation with a
            // failure.
            return false;
        }
        skipBlanks();
    }

    // Only the top item is returned and the rest are dropped: "1 2" gives "2", and an empty
    // expression gives "#empty".
    result = stack_.empty() ? std::string("#empty") : stack_.back().ToText();
    stack_.clear();
    // position ends on the ")" so that ParseBraced can check the brace after it.
    position = p;
    return true;
}
