// Shared by the two files of the answer-line fuzz target: the checks and the
// decoders of the parameter groups (fuzz_answers_params.cpp).
#pragma once

#include "connection/AnswerLine.h"

#include <cstdlib>
#include <string_view>

namespace fuzz {

inline void check(bool ok) {
    if (!ok)
        std::abort();
}

// A command built from decoded values: a complete sequence-notation text
// whose bytes are printable ASCII ended by CR LF.
void checkCommand(std::string_view command);

// One decoder family of the parameter groups each; `which` is taken modulo
// kParamDecoders.
inline constexpr unsigned kParamDecoders = 20;
void paramDecoder(unsigned which, const conn::AnswerLine& line);

} // namespace fuzz
