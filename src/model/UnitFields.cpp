/*
 * Holds, for each element of the configuration document, a rule for checking its text and bringing
 * it to a normal form, and the flags that switch each other off. kRules uses the same rows as
 * config::elementTable(); fieldRules() checks once that both agree in name, order and flag or
 * index form and aborts otherwise, so callers can use one row number for both. normalisedText()
 * applies a row's Normal kind, using the row's position and text functions to put a number on its
 * scale. exclusions() builds once the lists of flags that each flag turns off, including the
 * one-of-four off-hook modes.
 */
#include "model/UnitFields.h"

#include "params/Audio.h"
#include "params/CallNumbers.h"
#include "params/Dtmf.h"
#include "params/NumberText.h"
#include "params/Options.h"
#include "params/Sensors.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace model {

namespace {

using namespace params;

// Only spaces and tabs are removed, at both ends.
std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    return t;
}

// The decimal value of a plain number (blanks around it allowed); nothing for
// any other text. Numbers beyond the 32-bit range count as its end, so that
// a scale holds them at its own end.
std::optional<long long> plainNumber(std::string_view text) {
    // Blanks around the number are removed before the check, so " 12 " counts as 12.
    const std::string_view t = trimmed(text);
    if (t.empty() || !isDecimalNumber(t))
        return std::nullopt;
    long long v = 0;
    for (const char c : t) {
        // The check after each digit stops before long long could overflow: "99999999999" returns
        // 2147483647 once the value passes that.
        v = v * 10 + (c - '0');
        if (v > 0x7fffffff)
            return 0x7fffffffLL;
    }
    return v;
}

std::string decimal(int v) {
    return std::to_string(v);
}

// Clamps the number into [Min, Max]: with Min 1 and Max 10, "25" gives 10 and "0" gives 1; text
// that is no number gives nothing.
template <int Min, int Max>
std::optional<int> heldWithin(std::string_view text) {
    const auto v = plainNumber(text);
    if (!v)
        return std::nullopt;
    return static_cast<int>(std::clamp<long long>(*v, Min, Max));
}

// Above max gives max, zero gives 1, anything else the number itself: with max 8, "12" gives 8,
// "0" gives 1 and "5" gives 5.
std::optional<int> countOf(std::string_view text, int max) {
    const auto v = plainNumber(text);
    if (!v)
        return std::nullopt;
    return *v > max ? max : (*v <= 0 ? 1 : static_cast<int>(*v));
}

std::optional<int> micAt(std::string_view text) {
    // plainNumber() only gates the text: micPosition() is given the text as typed, blanks
    // included.
    if (!plainNumber(text))
        return std::nullopt;
    return micPosition(text);
}
std::optional<int> baseStationsAt(std::string_view t) {
    return countOf(t, kBaseStationsMax);
}
std::optional<int> parkLengthAt(std::string_view t) {
    return countOf(t, kParkLengthMax);
}
std::optional<int> timingAt(std::string_view text) {
    // Unlike micAt, the position is taken from the trimmed text.
    if (!plainNumber(text))
        return std::nullopt;
    return timingPosition(std::string(trimmed(text)));
}
// Clamped before volumeText(), so a position outside the range shows as the nearest end.
std::string dtmfVolumeText(int v) {
    return volumeText(std::clamp(v, kDtmfVolumeMin, kDtmfVolumeMax));
}

using D = Domain;
using N = Normal;

// clang-format off
const std::array<FieldRule, config::kElementCount> kRules{{
    // element             domain        min                    max                    normal       scale position                                     scale text      mark min
    {"serialnumber",       D::Identity,  0,                     0,                     N::None,     nullptr,                                           nullptr,        0},
    {"firmware",           D::Identity,  0,                     0,                     N::None,     nullptr,                                           nullptr,        0},
    {"feature_package",    D::Identity,  0,                     0xFFFF,                N::None,     nullptr,                                           nullptr,        0},
    {"pre_alarm",          D::Decimal,   kPreAlarmMin,          kPreAlarmMax,          N::Position, heldWithin<kPreAlarmMin, kPreAlarmMax>,            decimal,        0},
    {"spkr_gain",          D::Choice,    kLevelMin,             kLevelMax,             N::OrEmpty,  niveauPosition,                                    niveauText,     0},
    {"beep_volume",        D::Choice,    kBeepMin,              kBeepMax,              N::OrEmpty,  beepPosition,                                      beepText,       0},
    {"mic_gain",           D::Decimal,   kMicGainMin * 2,       kMicGainMax * 2,       N::Position, micAt,                                             micText,        0},
    {"mic_autogain",       D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"dtmf_protocol",      D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"BS_quantity",        D::Decimal,   kBaseStationsMin,      kBaseStationsMax,      N::Position, baseStationsAt,                                    decimal,        0},
    {"BS_width",           D::Decimal,   kParkLengthMin,        kParkLengthMax,        N::Position, parkLengthAt,                                      decimal,        0},
    {"dtmf_pulse",         D::Decimal,   kTimingMinMs,          kTimingMaxMs,          N::Position, timingAt,                                          timingText,     0},
    {"dtmf_pause",         D::Decimal,   kTimingMinMs,          kTimingMaxMs,          N::Position, timingAt,                                          timingText,     0},
    {"dtmf_volume",        D::Decimal,   kDtmfVolumeMin,        kDtmfVolumeMax,        N::Position, heldWithin<kDtmfVolumeMin, kDtmfVolumeMax>,        dtmfVolumeText, 0},
    {"ring_type",          D::Index,     -1,                    kRingTypeCount,        N::None,     nullptr,                                           nullptr,        0},
    {"group_ring",         D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"phrase",             D::Decimal,   0,                     255,                   N::CapHigh,  nullptr,                                           nullptr,        1},
    {"pin",                D::Digits,    4,                     4,                     N::None,     nullptr,                                           nullptr,        4},
    {"ac",                 D::Digits,    0,                     8,                     N::None,     nullptr,                                           nullptr,        0},
    {"cb_ac_factory",      D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"lsvol",              D::Choice,    kLsVolMin + 1,         kLsVolMax + 1,         N::OrEmpty,  lsVolPosition,                                     lsVolText,      0},
    {"sigvol",             D::Choice,    kSigVolMin + 1,        kSigVolMax + 1,        N::OrEmpty,  sigVolPosition,                                    sigVolText,     0},
    {"cb_range_off",       D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"rangeal",            D::Decimal,   0,                     kRangeValueMax,        N::CapHigh,  nullptr,                                           nullptr,        1},
    {"rangerssi",          D::Decimal,   0,                     kRangeRssiMax,         N::CapHigh,  nullptr,                                           nullptr,        1},
    {"alarmnr",            D::Dial,      0,                     kMaxNumberLength,      N::None,     nullptr,                                           nullptr,        0},
    {"cb_alarm_no",        D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"cb_dial_pause",      D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"cb_sari_off",        D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"showsari",           D::Octal,     0,                     11,                    N::None,     nullptr,                                           nullptr,        0},
    {"editpark",           D::Identity,  0,                     11,                    N::None,     nullptr,                                           nullptr,        0},
    {"editparklen",        D::Identity,  0,                     0,                     N::None,     nullptr,                                           nullptr,        0},
    {"editparkcs",         D::Identity,  0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"optionsBronda",      D::HexWord,   0,                     0xFFFF,                N::None,     nullptr,                                           nullptr,        0},
    {"shockssecBronda",    D::Decimal,   kShockSecondsMin,      kShockSecondsMax,      N::Position, heldWithin<kShockSecondsMin, kShockSecondsMax>,    decimal,        0},
    {"horizontalsec",      D::Decimal,   kHorizontalSecondsMin, kHorizontalSecondsMax, N::Position, heldWithin<kHorizontalSecondsMin, kHorizontalSecondsMax>, decimal, 0},
    {"cb_shocks1",         D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"cb_shocks2",         D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"cb_horizontal",      D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"cb_accelerometer",   D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"busynoone",          D::Dial,      0,                     kMaxNumberLength,      N::None,     nullptr,                                           nullptr,        0},
    {"busynotwo",          D::Dial,      0,                     kMaxNumberLength,      N::None,     nullptr,                                           nullptr,        0},
    {"busynothree",        D::Dial,      0,                     kMaxNumberLength,      N::None,     nullptr,                                           nullptr,        0},
    {"busynofour",         D::Dial,      0,                     kMaxNumberLength,      N::None,     nullptr,                                           nullptr,        0},
    {"busytimer",          D::Decimal,   kBusyTimerMin,         kBusyTimerMax,         N::Position, heldWithin<kBusyTimerMin, kBusyTimerMax>,          decimal,        0},
    {"pcnummer",           D::Printable, 0,                     kMaxNumberLength,      N::None,     nullptr,                                           nullptr,        0},
    {"rb_offhook_0",       D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"rb_offhook_1",       D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"rb_offhook_2",       D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"rb_offhook_3",       D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"cb_confirmation",    D::Flag,      0,                     1,                     N::None,     nullptr,                                           nullptr,        0},
    {"onhook",             D::Decimal,   0,                     255,                   N::CapHigh,  nullptr,                                           nullptr,        0},
}};
// clang-format on

// The two tables must name the same elements in the same order; a program
// whose tables disagree would file values under the wrong names.
bool tablesAgree() {
    // Compares row by row and prints the first disagreement to stderr. A name mismatch fails, and
    // so does a row that is a flag or an index in one table but not in the other, e.g. a Flag
    // element whose rule is Decimal.
    const auto& elements = config::elementTable();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (std::string_view(elements[i].element) != kRules[i].element) {
            std::fprintf(stderr, "unit model: row %zu is %s in the element table, %s in the field rules\n", i,
                         elements[i].element, kRules[i].element);
            return false;
        }
        const bool flag = elements[i].form == config::ValueForm::Flag;
        const bool index = elements[i].form == config::ValueForm::Index;
        if (flag != (kRules[i].domain == Domain::Flag) || index != (kRules[i].domain == Domain::Index)) {
            std::fprintf(stderr, "unit model: %s has another form in the field rules\n", kRules[i].element);
            return false;
        }
    }
    return true;
}

std::vector<Exclusion> makeExclusions() {
    // Value-initialised, the same value as the slots an Exclusion leaves unset, so it fills the
    // unused places.
    const FlagRef none{};
    const FlagRef shocks1 = flagOf("cb_shocks1"), shocks2 = flagOf("cb_shocks2"),
                  horizontal = flagOf("cb_horizontal"), accelerometer = flagOf("cb_accelerometer"),
                  confirmation = flagOf("cb_confirmation");
    // These three come from the option word rather than from an element of their own.
    const FlagRef hospital = optionFlag(OptHospital), personal = optionFlag(OptPersonalAlarm),
                  quick = optionFlag(OptQuickAlarm);
    std::vector<Exclusion> rules = {
        // The sensors: the first shock sensor works alone; the others exclude
        // it and the hospital mode.
        {shocks1, {shocks2, horizontal, accelerometer, hospital, none}},
        {shocks2, {shocks1, hospital, none, none, none}},
        {horizontal, {hospital, shocks1, none, none, none}},
        {accelerometer, {hospital, shocks1, none, none, none}},
        // The hospital mode has no sensors and no personal alarm.
        {hospital, {shocks1, shocks2, horizontal, accelerometer, personal}},
        // The personal alarm excludes the quick alarm and the confirmation.
        {personal, {quick, confirmation, none, none, none}},
        {quick, {personal, none, none, none, none}},
        {confirmation, {personal, none, none, none, none}},
    };
    // The off-hook modes: one of four.
    for (int m = 0; m < 4; ++m) {
        // For m = 2 the off list is modes 0, 1 and 3; the remaining slots stay as FlagRef{}, the
        // same as none.
        Exclusion e{flagOf("rb_offhook_" + std::to_string(m)), {}};
        std::size_t k = 0;
        for (int o = 0; o < 4; ++o)
            if (o != m)
                e.off[k++] = flagOf("rb_offhook_" + std::to_string(o));
        rules.push_back(e);
    }
    return rules;
}

} // namespace

// The static is set on the first call only, so the check runs once; a disagreement stops the
// program before any value can be filed under a wrong row.
const std::array<FieldRule, config::kElementCount>& fieldRules() {
    static const bool agree = tablesAgree();
    if (!agree)
        std::abort();
    return kRules;
}

// A linear search for the first row of that name; an unknown name gives nothing.
std::optional<std::size_t> rowOf(std::string_view element) {
    const auto& elements = config::elementTable();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (element == elements[i].element)
            return i;
    return std::nullopt;
}

FlagRef flagOf(std::string_view element) {
    const auto r = rowOf(element);
    // An unknown or non-flag name aborts, so a misspelt name in the exclusions stops the program
    // on the first call of exclusions().
    if (!r || config::elementTable()[*r].form != config::ValueForm::Flag) {
        std::fprintf(stderr, "unit model: %.*s is no flag\n", static_cast<int>(element.size()), element.data());
        std::abort();
    }
    return {static_cast<int>(*r), 0};
}

const std::vector<Exclusion>& exclusions() {
    // Built on the first call and kept for the life of the program.
    static const std::vector<Exclusion> rules = makeExclusions();
    return rules;
}

std::string normalisedText(std::size_t row, const std::string& text) {
    const FieldRule& rule = fieldRules()[row];
    switch (rule.normal) {
    case Normal::None:
        return text;
    case Normal::Position: {
        // An empty field holds no value, and one that is no number is kept as
        // typed: the group's write refuses it and says which field.
        // A number on the scale stays as it was given; one beside it (out of
        // range, between steps) becomes the scale's text of its position.
        if (!rule.position)
            return text;
        // A rule without a position function has already returned the text unchanged above.
        const auto p = rule.position(text);
        if (!p)
            return text;
        const std::string onScale = rule.text(*p);
        // Compared as numbers, so "007" stays "007" when position 7 shows as "7". A base station
        // count of "0" becomes position 1 through countOf, and "1" differs from 0, so the text
        // becomes "1".
        return plainNumber(onScale) == plainNumber(text) ? text : onScale;
    }
    case Normal::OrEmpty: {
        // Text kept when the position function places it, emptied otherwise; every OrEmpty row in
        // kRules has a position function.
        const auto p = rule.position(text);
        return p ? text : std::string();
    }
    case Normal::CapHigh: {
        // Only numbers above max change: for phrase, "300" becomes "255", while "200", a number
        // below min and text that is no number stay as given.
        const auto v = plainNumber(text);
        return v && *v > rule.max ? decimal(rule.max) : text;
    }
    }
    // Reached only for a value outside the named Normal cases; the text is returned unchanged.
    return text;
}

} // namespace model
