// The small toolkit every parameter group works with: the one conversion
// between a text of the program and the bytes the codecs and the unit see,
// and the limits of a value. (The binding of an edit to the scroll bar beside
// it: app/EditBar.h; digits of typed text: params/NumberText.h.)
#pragma once

#include <QString>

#include <algorithm>
#include <string>
#include <string_view>


namespace groupkit {

// ------------------------------------------------------------------ text and bytes
// A text as the bytes the codecs take and the unit is sent, and
// back. The unit speaks ASCII (digits, hexadecimal digits, the dialling signs
// and the letters of its answers); the program's files and the debug log hold
// 8-bit text in the system's code page. Both directions use that one code
// page (QString's local 8-bit, UTF-8 on Linux), so a value has the same bytes
// in the command, the log and the configuration file. A character outside
// ASCII never fits a field: the codecs refuse the bytes it becomes.
std::string deviceText(const QString& text);
// The text of bytes from a codec or an answer, up to the first NUL.
QString fromDeviceText(std::string_view bytes);

// One byte for each character (Latin-1; '?' for a character outside it), and
// back, for the rules that count the positions of a typed entry (the SARI):
// one typed character is one position, whatever the code page would make of
// it, and what the rule shows of the entry is shown character for character.
std::string onePerCharacter(const QString& text);
QString fromOnePerCharacter(std::string_view bytes);

// ------------------------------------------------------------------ limits
// The limits of a value, as its codec names them.
struct ValueRange {
    int min;
    int max;
    int clamp(int value) const { return std::clamp(value, min, max); }
};

} // namespace groupkit
