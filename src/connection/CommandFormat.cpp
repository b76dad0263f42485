#include "connection/CommandFormat.h"

#include "connection/AnswerLine.h"

#include <cstdio>
#include <vector>

namespace conn {

int64_t CmdArg::number() const {
    return m_isText ? toInt(m_text, 10) : m_number;
}

namespace {
bool isFlag(char c) {
    return c == '-' || c == '0' || c == '+' || c == ' ' || c == '#';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLength(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 't';
}

// Formats one directive (directive holds flags, width and precision, no length
// modifier) with a value of the matching C type.
template <typename T> std::string formatOne(const std::string& directive, T value) {
    char small[64];
    const int n = std::snprintf(small, sizeof small, directive.c_str(), value);
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof small) {
        return std::string(small, static_cast<std::size_t>(n));
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    return std::string(big.data(), static_cast<std::size_t>(n));
}
} // namespace

std::string formatCommand(std::string_view tmpl, std::initializer_list<CmdArg> args) {
    std::string out;
    const CmdArg* next = args.begin();
    const CmdArg* const end = args.end();
    static const CmdArg missing(""); // reads as 0 for numbers, as nothing for text

    std::size_t i = 0;
    while (i < tmpl.size()) {
        const char c = tmpl[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t start = i++;
        std::string directive = "%";
        while (i < tmpl.size() && isFlag(tmpl[i])) {
            directive += tmpl[i++];
        }
        // Widths and precisions are taken from the template only ('*' is not
        // supported: it would consume arguments the caller cannot check).
        while (i < tmpl.size() && isDigit(tmpl[i]) && directive.size() < 8) {
            directive += tmpl[i++];
        }
        if (i < tmpl.size() && tmpl[i] == '.') {
            directive += tmpl[i++];
            while (i < tmpl.size() && isDigit(tmpl[i]) && directive.size() < 12) {
                directive += tmpl[i++];
            }
        }
        while (i < tmpl.size() && isLength(tmpl[i])) {
            ++i; // the argument's type is known; length modifiers are dropped
        }
        if (i >= tmpl.size()) {
            out.append(tmpl.substr(start)); // a cut directive stays as written
            break;
        }
        const char conv = tmpl[i++];
        if (conv == '%') {
            out += '%';
            continue;
        }
        const CmdArg& arg = (next != end) ? *next++ : missing;
        switch (conv) {
        case 'd':
        case 'i':
            out += formatOne(directive + conv, static_cast<int>(static_cast<int32_t>(arg.number())));
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            out += formatOne(directive + conv, static_cast<unsigned>(static_cast<uint32_t>(arg.number())));
            break;
        case 'c':
            if (arg.isText()) {
                // An empty text gives no character rather than a zero byte.
                const std::string one = arg.text().empty() ? std::string() : arg.text().substr(0, 1);
                out += formatOne(directive + 's', one.c_str());
            } else {
                out += formatOne(directive + conv, static_cast<int>(static_cast<unsigned char>(arg.number())));
            }
            break;
        case 's':
            if (arg.isText()) {
                // Text may hold a zero byte; keep everything up to it like printf.
                out += formatOne(directive + conv, arg.text().c_str());
            } else {
                out += formatOne(directive + conv, std::to_string(arg.number()).c_str());
            }
            break;
        default:
            // Unknown conversion: copy the directive as it stands and give
            // the argument back for the next directive.
            out.append(tmpl.substr(start, i - start));
            if (&arg != &missing) {
                --next;
            }
            break;
        }
    }
    return out;
}

} // namespace conn
