// Filling the printf-style directives of a device command template
// ("{'c 66 27 %x %x'0dh 0ah}") with typed arguments. The usual printf rules
// apply (flags, width, precision; d i u x X o c s %), but arguments are
// checked: a missing argument counts as 0 or the empty text, surplus ones are
// ignored, and a text given for a number is read as a decimal number. So a
// template can never read past its arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace conn {

class CmdArg {
public:
    CmdArg(int v) : m_isText(false), m_number(v) {}
    CmdArg(long v) : m_isText(false), m_number(v) {}
    CmdArg(unsigned v) : m_isText(false), m_number(v) {}
    CmdArg(char c) : m_isText(false), m_number(static_cast<unsigned char>(c)) {}
    CmdArg(const char* s) : m_isText(true), m_text(s ? s : "") {}
    CmdArg(std::string s) : m_isText(true), m_text(std::move(s)) {}
    CmdArg(std::string_view s) : m_isText(true), m_text(s) {}

    bool isText() const { return m_isText; }
    int64_t number() const;
    const std::string& text() const { return m_text; }

private:
    bool m_isText;
    int64_t m_number = 0;
    std::string m_text;
};

std::string formatCommand(std::string_view tmpl, std::initializer_list<CmdArg> args);

} // namespace conn
