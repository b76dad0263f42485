// The small toolkit every parameter group works with: the one conversion
// between a control's text and the bytes the codecs and the unit see, the
// end of a decoder that showed the unit's value, and the binding of an edit
// to the scroll bar beside it. (A field's caption for messages is
// IGroupWindow::fieldCaption; digits of typed text: params/NumberText.h.)
#pragma once

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QAbstractButton;
class QLineEdit;
class QObject;
class QScrollBar;
enum class AnswerEnd;

namespace groupkit {

// ------------------------------------------------------------------ text and bytes
// A control's text as the bytes the codecs take and the unit is sent, and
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

// ------------------------------------------------------------------ decoder endings
// A decoder showed the unit's value: the group's read and write buttons go
// grey (write may be nullptr), so that read-all and write-all pass the group
// until a change enables them again. Returns AnswerEnd::Done.
AnswerEnd valueShown(QAbstractButton* read, QAbstractButton* write);

// ------------------------------------------------------------------ edit and scroll bar
// The limits of a value, as its codec names them.
struct ValueRange {
    int min;
    int max;
    int clamp(int value) const { return std::clamp(value, min, max); }
};

// The rules of an edit and its scroll bar that show one value. The bar takes
// the range; moving it shows the position in the edit, and a change of the
// edit moves the bar.
struct EditBarRules {
    ValueRange range{};
    // The edit's text for a bar position (empty: the position in decimal).
    std::function<QString(int position)> text{};
    // The bar position the edit's text stands for, or nothing to leave the
    // bar alone (empty: an empty text leaves the bar, any other is read as a
    // decimal number and held within the range).
    std::function<std::optional<int>(const QString& text)> position{};
    // After the edit followed the bar (may be empty).
    std::function<void(int position)> barMoved{};
    // After the bar followed the edit (may be empty).
    std::function<void()> edited{};
};

// Binds the pair: sets the bar's range and connects both change rules, with
// context as the receiver (the rules end with it).
void bindEditBar(QObject* context, QLineEdit* edit, QScrollBar* bar, EditBarRules rules);

// The default edit rule: nothing for an empty text, else the decimal number
// the text starts with, held within the range.
std::optional<int> decimalPosition(const QString& text, ValueRange range);

} // namespace groupkit
