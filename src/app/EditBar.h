// The binding of an edit to the scroll bar beside it, as several groups'
// views show a number: the bar holds the value's position on its scale, the
// edit its text.
#pragma once

#include "params/GroupToolkit.h"

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QObject;
class QScrollBar;

namespace groupkit {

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
