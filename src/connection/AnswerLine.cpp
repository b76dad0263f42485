#include "connection/AnswerLine.h"

#include "vartype/StrToInt.h"

#include <limits>

namespace conn {

int32_t toInt(std::string_view text, int base) {
    return vartype::StrToInt32(text, base);
}

std::string AnswerLine::field(std::size_t pos, std::size_t count) const {
    if (pos >= m_text.size()) {
        return {};
    }
    return m_text.substr(pos, count);
}

std::string_view AnswerLine::restView(std::size_t pos) const {
    if (pos >= m_text.size()) {
        return {};
    }
    return std::string_view(m_text).substr(pos);
}

} // namespace conn
