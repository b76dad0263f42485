/*
 * Maps each entry index of the text table to its key in the language file, and a key back to its
 * index, in the order of TextKey.
 */
#include "app/TextTable.h"

namespace {
// One key per entry, in the same order as the TextKey enum, so index i is the key of TextKey value
// i.
constexpr const char* kKeys[TextTable::Count] = {
    "labelTitel",    "labelTAGnr",    "labelVersion",    "labelStatus1",    "labelStatus2",  "labelStatus3",
    "labelStatus4",  "labelStatus5",  "labelStatus6",    "labelStatus7",    "labelStatus8",  "labelStatus9",
    "labelStatus10", "labelStatus11", "labelStatus12",   "labelStatus13",   "labelStatus14", "labelStatus15",
    "labelStatus16", "labelStatus17", "labelStatus18",   "labelStatus19",   "labelStatus20", "labelStatus21",
    "labelDatei",    "labelDatei1",   "labelDatei2",     "labelDatei3",     "labelDatei4",   "labelSprache",
    "labelSprache1", "labelSprache2", "labelSprache3",   "labelSprache4",   "labelSprache5", "labelSprache6",
    "labelHilfe",    "labelHomepage", "labelURL1",       "labelURL2",       "labelStatus22", "labelStatus23",
    "labelStatus24", "labelAbout",    "labelProVariant", "TabSheetTrivane", "labelMerida",   "labelZEPRA",
};
} // namespace

const char* TextTable::keyName(int i) {
    // An index outside 0..Count-1 gives an empty name instead of reading past the table.
    return (i >= 0 && i < Count) ? kKeys[i] : "";
}

// A linear, case-sensitive search: "labelStatus1" gives 3, while the same key in other letter case
// gives -1.
int TextTable::indexOf(std::string_view key) {
    for (int i = 0; i < Count; ++i)
        if (key == kKeys[i])
            return i;
    return -1;
}
