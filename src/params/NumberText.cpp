/*
 * Checks that a text is one run of digits with only blanks around it, as " 42 " is and "4 2" is
 * not.
 */
#include "params/NumberText.h"

namespace params {

bool isDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == digitsFrom)
        return false;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i == text.size();
}

} // namespace params
