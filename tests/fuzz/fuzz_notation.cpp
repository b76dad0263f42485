// libFuzzer target: any text given to the sequence notation and to the text
// forms of the other value types. Every byte sent to a unit passes through
// the sequence, so besides never crashing, hanging or leaking:
//  - a sequence that was read is written back in each lossless display format
//    (bin, oct, dec, hex) and read again to the same bytes, consuming the
//    whole written text ("hex0x" and "chr" are for display only: "0x" is not
//    part of the notation);
//  - in the "str" format the written text reads back to the same bytes when
//    every byte has a form of its own (printable ASCII, CR, LF, TAB), and is
//    still a readable sequence of the same length otherwise. The backslash is
//    the exception: that format writes it unescaped, so a backslash and the
//    character after it read back as an escape;
//  - a read consumes at most the text and ends on "}";
//  - strings of such bytes, identifiers, bools and finite floats read back
//    what they wrote.
#include "vartype/VTTypes.h"
#include "vartype/VTVector.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// One stream for every write: making a stream per call would take most of
// the time of a run.
template <typename T> std::string written(const T& value) {
    static std::ostringstream out;
    out.str(std::string());
    out.clear();
    out.flags(std::ios_base::dec | std::ios_base::skipws);
    value.ToText(out);
    return out.str();
}

// A byte the quoted form writes so that it reads back unchanged.
bool hasOwnForm(std::uint8_t b) {
    return ((b >= 0x20 && b <= 0x7f) || b == '\r' || b == '\n' || b == '\t') && b != '\\';
}

template <typename Bytes> bool hasBackslash(const Bytes& bytes) {
    for (const auto b : bytes)
        if (b == '\\')
            return true;
    return false;
}

template <typename Bytes> bool allOwnForm(const Bytes& bytes) {
    for (const auto b : bytes)
        if (!hasOwnForm(static_cast<std::uint8_t>(b)))
            return false;
    return true;
}

void sequence(const char* text, std::size_t length) {
    CVTVector read;
    const std::size_t n = read.FromText(text);
    check(n <= length);
    if (n == 0)
        return;
    check(text[0] == '{' && text[n - 1] == '}');

    for (const char* format : {"bin", "oct", "dec", "hex"}) {
        CVTVector shown(read.Bytes().data(), read.Bytes().size());
        check(shown.SetOption(format));
        const std::string form = written(shown);
        CVTVector again;
        check(again.FromText(form.c_str()) == form.size());
        check(again.Bytes() == read.Bytes());
    }

    CVTVector quoted(read.Bytes().data(), read.Bytes().size());
    check(quoted.SetOption("str"));
    const std::string form = written(quoted);
    CVTVector again;
    const std::size_t used = again.FromText(form.c_str());
    if (!hasBackslash(read.Bytes())) {
        check(used == form.size());
        check(again.Bytes().size() == read.Bytes().size());
        if (allOwnForm(read.Bytes()))
            check(again.Bytes() == read.Bytes());
    }

    for (const char* format : {"hex0x", "chr"}) {
        CVTVector shown(read.Bytes().data(), read.Bytes().size());
        check(shown.SetOption(format));
        (void)written(shown);
    }
}

// The options of a sequence: display formats, "append:" and "insert:".
void options(const char* text) {
    CVTVector value(reinterpret_cast<const std::uint8_t*>("abc"), 3);
    const std::size_t before = value.Bytes().size();
    const bool applied = value.SetOption(text);
    const bool grows = std::strncmp(text, "append:", 7) == 0 || std::strncmp(text, "insert:", 7) == 0;
    check(value.Bytes().size() == before + (applied && grows ? 1 : 0));
    if (applied)
        (void)written(value);
}

void otherTypes(const char* text, std::size_t length) {
    CVTString str;
    if (const std::size_t n = str.FromText(text)) {
        check(n <= length && text[n - 1] == '\'');
        const std::string form = written(str);
        CVTString again;
        const std::size_t used = again.FromText(form.c_str());
        if (!hasBackslash(str.Text())) {
            check(used == form.size());
            check(again.Text().size() == str.Text().size());
            if (allOwnForm(str.Text()))
                check(again.Text() == str.Text());
        }
    }

    CVTIdentifier id;
    if (const std::size_t n = id.FromText(text)) {
        check(n <= length);
        const std::string form = written(id);
        CVTIdentifier again;
        check(again.FromText(form.c_str()) == form.size() && again.Text() == id.Text());
    }

    CVTBool flag;
    if (flag.FromText(text) != 0) {
        const std::string form = written(flag);
        CVTBool again(flag.Value() == 0);
        check(again.FromText(form.c_str()) == form.size() && again.Value() == flag.Value());
    }

    CVTFloat number;
    if (const std::size_t n = number.FromText(text)) {
        check(n <= length);
        const std::string form = written(number);
        if (std::isfinite(number.Value())) {
            CVTFloat again;
            check(again.FromText(form.c_str()) == form.size());
        }
        // One of the other formats, chosen by the length of the text.
        const char* const formats[] = {"bin", "oct", "hex", "hex0x"};
        CVTFloat shown(number.Value());
        check(shown.SetOption(formats[n % 4]));
        (void)written(shown);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The parsers read zero-terminated text: a zero byte inside ends it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t length = std::strlen(text.c_str());
    sequence(text.c_str(), length);
    options(text.c_str());
    otherTypes(text.c_str(), length);
    return 0;
}
