// libFuzzer target: random answer lines into every decoder of the device's
// answers. The first byte of the input picks the decoder ('A' the first, then
// in order, modulo their number), the rest is the line. No decoder may crash,
// hang or leak, and a decoder that accepts a line gives values in their
// documented ranges; values read from a unit, written back unchanged, make a
// well-formed command (what write-all sends after read-all). A hexadecimal
// field of an answer is a value only when it holds digits alone (a sign makes
// the answer malformed), so a field of n characters holds 0 to 16^n - 1.
#include "fuzz_answers.h"

#include "connection/Identification.h"
#include "vartype/VTVector.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

namespace fuzz {

void checkCommand(std::string_view command) {
    const std::string text(command);
    CVTVector bytes;
    check(bytes.FromText(text.c_str()) == text.size());
    const auto& b = bytes.Bytes();
    check(b.size() >= 2 && b[b.size() - 2] == '\r' && b.back() == '\n');
    for (std::size_t i = 0; i + 2 < b.size(); ++i)
        check(b[i] >= 0x20 && b[i] < 0x7f);
}

namespace {

// The standard conversion the answers are read with, for comparison.
int32_t referenceToInt(const std::string& text, int base) {
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, base);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

void numbers(const conn::AnswerLine& line) {
    // strtol stops at a zero byte; the line's own conversion at any non-digit.
    const std::string& text = line.text();
    const std::string upToZero(text.c_str());
    for (const int base : {10, 16})
        check(conn::toInt(upToZero, base) == referenceToInt(upToZero, base));
    const std::size_t pos = line.empty() ? 0 : static_cast<unsigned char>(line.at(0)) % (line.size() + 2);
    // A field that is a value reads as the standard conversion reads it.
    if (const auto v = line.hexAt(pos))
        check(*v >= 0 && *v == conn::toInt(line.rest(pos), 16));
    if (const auto v = line.hexField(pos, 4))
        check(*v >= 0 && *v <= 0xFFFF && *v == conn::toInt(line.field(pos, 4), 16));
    if (line.field(pos, 4).find_first_of("+-") != std::string::npos)
        check(!line.hexField(pos, 4));
    check(line.decField(pos, 3) == conn::toInt(line.field(pos, 3), 10));
    check(line.field(pos, 3).size() <= 3 && line.rest(pos).size() <= line.size());
    check(line.isSuccess() == text.starts_with("r 0") && line.isRefusal() == text.starts_with("r 1"));
}

void serialNumber(const conn::AnswerLine& line) {
    const conn::SerialNumber sn = conn::decodeSerialAnswer(line);
    (void)conn::serialText(sn);
    if (!conn::isSerialNumberAnswer(line.text()))
        return;
    check(line.isSuccess() && sn.emc >= 0 && sn.emc <= 0xFFFFF && sn.psn >= 0);
    const std::string text = conn::serialText(sn);
    check(text.size() >= 12);
    const auto digit = conn::ipeiCheckDigit(text);
    check(digit && ((*digit >= '0' && *digit <= '9') || *digit == '*'));
}

void package(const conn::AnswerLine& line) {
    const auto field = line.hexAt(4);
    if (!field)
        return;
    const int32_t value = *field;
    const conn::PackageKind kind = conn::classifyPackage(value);
    const int index = conn::packageListIndex(kind);
    check(index >= -1 && index <= 3);
    check(conn::packageVariantName(kind).empty() == (index < 1));
    if (kind == conn::PackageKind::OutOfRange)
        check(value < 0 || value > 0x7FFF);
    const int32_t chosen = conn::packageValueForItem(line.rest(4), "TRIVANE", "MERIDA", "ZEPRA");
    check(chosen == conn::PackGap || chosen == conn::PackBasic || chosen == conn::PackTrivane ||
          chosen == conn::PackMerida || chosen == conn::PackZepra);
}

void connectReply(const conn::AnswerLine& line) {
    const conn::ConnectReply reply = conn::classifyConnectAnswer(line.text());
    if (line.isSuccess())
        check(reply == conn::ConnectReply::Connected);
}

constexpr unsigned kOwnDecoders = 4;

} // namespace
} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const unsigned which =
        static_cast<std::uint8_t>(data[0] - 'A') % (fuzz::kOwnDecoders + fuzz::kParamDecoders);
    const conn::AnswerLine line(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    switch (which) {
    case 0:
        fuzz::numbers(line);
        break;
    case 1:
        fuzz::serialNumber(line);
        break;
    case 2:
        fuzz::package(line);
        break;
    case 3:
        fuzz::connectReply(line);
        break;
    default:
        fuzz::paramDecoder(which - fuzz::kOwnDecoders, line);
        break;
    }
    return 0;
}
