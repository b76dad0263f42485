#pragma once
// The table of user-interface texts loaded from the language file: one text
// per fixed key, in a fixed order. All texts start empty.

#include <QString>

#include <array>
#include <string_view>

// Fixed keys, in the order of the table.
enum class TextKey : int {
    labelTitel,
    labelTAGnr,
    labelVersion,
    labelStatus1,
    labelStatus2,
    labelStatus3,
    labelStatus4,
    labelStatus5,
    labelStatus6,
    labelStatus7,
    labelStatus8,
    labelStatus9,
    labelStatus10,
    labelStatus11,
    labelStatus12,
    labelStatus13,
    labelStatus14,
    labelStatus15,
    labelStatus16,
    labelStatus17,
    labelStatus18,
    labelStatus19,
    labelStatus20,
    labelStatus21,
    labelDatei,
    labelDatei1,
    labelDatei2,
    labelDatei3,
    labelDatei4,
    labelSprache,
    labelSprache1,
    labelSprache2,
    labelSprache3,
    labelSprache4,
    labelSprache5,
    labelSprache6,
    labelHilfe,
    labelHomepage,
    labelURL1,
    labelURL2,
    labelStatus22,
    labelStatus23,
    labelStatus24,
    labelAbout,
    labelProVariant,
    TabSheetTrivane,
    labelMerida,
    labelZEPRA,
};

class TextTable {
public:
    static constexpr int Count = 48;

    // The language-file key of entry i (0 <= i < Count).
    static const char* keyName(int i);
    // The entry index of a key (exact spelling), or -1.
    static int indexOf(std::string_view key);

    QString& operator[](TextKey k) { return texts_[static_cast<int>(k)]; }
    const QString& operator[](TextKey k) const { return texts_[static_cast<int>(k)]; }
    QString& at(int i) { return texts_.at(static_cast<size_t>(i)); }
    const QString& at(int i) const { return texts_.at(static_cast<size_t>(i)); }

private:
    std::array<QString, Count> texts_{};
};
