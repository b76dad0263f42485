/*
 * Turns the unit's text answers and stored numbers into identification data, and back again. A
 * serial-number answer is first checked for its layout by isSerialNumberAnswer, then split by
 * decodeSerialAnswer. serialText prints the two numbers as one text, and ipeiCheckDigit works over
 * that text. The package helpers map a package value to a kind, and a kind to a variant name and
 * list index; packageValueForItem goes the other way, from a list item. Connect answers and the
 * wake-up schedule are settled by plain string tests.
 */
#include "connection/Identification.h"

#include <cstdio>

namespace conn {

SerialNumber decodeSerialAnswer(const AnswerLine& line) {
    SerialNumber sn;
    sn.emc = line.hexField(4, 5).value_or(0);
    // The PSN's digits after any blanks; what follows them is not read. The
    // layout check (isSerialNumberAnswer) has made sure a digit comes first.
    sn.psn = hexToInt(line.rest(9));
    return sn;
}

namespace {
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
} // namespace

// The size test makes positions 4 to 9 readable before any indexing. Example: "r 0 00123 4567"
// passes the prefix and the five hexadecimal characters, the blank at 9 is skipped, and '4' at 10
// gives true. "r 0 00123", only nine characters, fails at once.
bool isSerialNumberAnswer(std::string_view line) {
    if (line.size() < 10 || !line.starts_with("r 0 ")) {
        return false;
    }
    for (std::size_t i = 4; i < 9; ++i) {
        if (!isHexDigit(line[i])) {
            return false;
        }
    }
    std::size_t i = 9;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
        ++i;
    }
    // When only blanks follow the EMC, i reaches the size and the answer is false.
    return i < line.size() && isHexDigit(line[i]);
}

std::string serialText(const SerialNumber& sn) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%05d%07d", sn.emc, sn.psn);
    return buf;
}

// Example: "000000000001" sums 12 × 1 = 12, and 12 mod 11 = 1 gives '1'. "000000000100" sums 10 ×
// 1 = 10, which gives '*'. Characters past the twelfth are never read.
std::optional<char> ipeiCheckDigit(std::string_view text) {
    if (text.size() < 12) {
        return std::nullopt;
    }
    int sum = 0;
    for (int k = 1; k <= 12; ++k) {
        const char c = text[static_cast<std::size_t>(k - 1)];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        sum += k * (c - '0');
    }
    const int digit = sum % 11;
    return digit == 10 ? '*' : static_cast<char>('0' + digit);
}

// Order matters: F0FF lies above 7FFF, so Basic is tested before the range test could call it
// OutOfRange. Example: 0x7001 gives OtherOdd, 0x7000 gives Even, and 0x8000 or -1 give OutOfRange.
PackageKind classifyPackage(int32_t value) {
    if (value == 0) {
        return PackageKind::None;
    }
    if (value == PackBasic) {
        return PackageKind::Basic;
    }
    if (value < 0 || value > 0x7FFF) {
        return PackageKind::OutOfRange;
    }
    switch (value) {
    case PackGap:
        return PackageKind::Gap;
    case PackTrivane:
        return PackageKind::Trivane;
    case PackMerida:
        return PackageKind::Merida;
    case PackZepra:
        return PackageKind::Zepra;
    case PackOrbex:
        return PackageKind::Orbex;
    default:
        return (value & 1) ? PackageKind::OtherOdd : PackageKind::Even;
    }
}

std::string_view packageVariantName(PackageKind kind) {
    switch (kind) {
    case PackageKind::Trivane:
        return "TRIVANE";
    case PackageKind::Merida:
        return "MERIDA";
    case PackageKind::Zepra:
        return "ZEPRA";
    default:
        return {};
    }
}

int packageListIndex(PackageKind kind) {
    switch (kind) {
    case PackageKind::Trivane:
        return 1;
    case PackageKind::Merida:
        return 2;
    case PackageKind::Zepra:
        return 3;
    default:
        return -1;
    }
}

int32_t packageValueForItem(std::string_view item, std::string_view trivaneText, std::string_view meridaText,
                            std::string_view zepraText) {
    // "GAP" is fixed text and wins even when an edition text is also "GAP".
    if (item == "GAP") {
        return PackGap;
    }
    // Texts not loaded (empty) must not match an empty item.
    if (item.empty()) {
        return PackBasic;
    }
    if (item == trivaneText) {
        return PackTrivane;
    }
    if (item == meridaText) {
        return PackMerida;
    }
    if (item == zepraText) {
        return PackZepra;
    }
    return PackBasic;
}

ConnectReply classifyConnectAnswer(std::string_view line) {
    auto has = [line](std::string_view s) { return line.find(s) != std::string_view::npos; };
    // Connected is tested first, so a line holding both "r 0" and "r2" counts as connected. " 0 "
    // matches any zero standing between blanks anywhere in the line.
    if (has("r 0") || has(" 0 ") || has("= ?; ")) {
        return ConnectReply::Connected;
    }
    if (has("2013-") || has("r8")) {
        return ConnectReply::Again;
    }
    if (has("r2")) {
        return ConnectReply::Refused;
    }
    return ConnectReply::Other;
}

// Each tick value maps to one piece, so six successive ticks send the six pieces once each, in
// this order.
std::string_view wakeUpStep(int tickCount) {
    switch (tickCount) {
    case 6:
        return "{20h}";
    case 7:
        return "{' C'}";
    case 8:
        return "{' '}";
    case 9:
        return "{'3'}";
    case 10:
        return "{0dh}";
    case 11:
        return "{0ah}";
    default:
        return {};
    }
}

} // namespace conn
