// The layout of a character file, as data shared by loading, saving and the
// window: which line holds which force power, each power's label and slider
// in the window, and its highest level.
//
// Row k (1..15) holds bin 19 + k on line 6 + k (lines count from 0). Row 1 is
// the force level, 0 to 8; rows 2 to 15 are powers, 0 to 4 each. Its label is
// named "Jump" although its caption is "Force Level".
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace CharFile {

// Row k of the table is kForcePowers[k - 1].
struct ForcePower {
    int bin;
    int line;
    std::string_view label; // the label's object name
    std::string_view caption; // what the label shows
    std::string_view slider; // the slider's object name
    int highest; // the slider's Max; every row's lowest level is 0
};

inline constexpr std::array<ForcePower, 15> kForcePowers { {
    { 20, 7, "Jump", "Force Level", "Force1", 8 },
    { 21, 8, "Label2", "Force Jump", "Force2", 4 },
    { 22, 9, "Label3", "Force Speed", "Force3", 4 },
    { 23, 10, "Label4", "Force Seeing", "Force4", 4 },
    { 24, 11, "Label5", "Force Pull", "Force5", 4 },
    { 25, 12, "Label6", "Force Heal", "Force6", 4 },
    { 26, 13, "Label7", "Force Persuasion", "Force7", 4 },
    { 27, 14, "Label8", "Force Blinding", "Force8", 4 },
    { 28, 15, "Label9", "Force Absorb", "Force9", 4 },
    { 29, 16, "Label10", "Force Protection", "Force10", 4 },
    { 30, 17, "Label11", "Force Throw", "Force11", 4 },
    { 31, 18, "Label12", "Force Grip", "Force12", 4 },
    { 32, 19, "Label13", "Force Lightning", "Force13", 4 },
    { 33, 20, "Label14", "Force Destruction", "Force14", 4 },
    { 34, 21, "Label15", "Force Deadlysight", "Force15", 4 },
} };

inline constexpr std::size_t kRowCount = kForcePowers.size();

// One level a row, in row order: what loading hands the window and what
// saving takes from its sliders.
using Levels = std::array<int, kRowCount>;

// Line 0 must begin with this, in any mix of capitals.
inline constexpr std::string_view kVersion = "version 1";

inline constexpr int kVersionLine = 0;
inline constexpr int kHeadLineCount = 5; // lines 0 to 4 are carried over by a save
inline constexpr int kMessageLine = 21; // shown after a full load

// The fixed texts of a saved file. An entry is kEntryBin, the bin number,
// kEntryValue, the level and kEntryDecimals.
inline constexpr std::string_view kForcePowersText = "forcepowers:";
inline constexpr std::string_view kSpendableStarsText = "spendable stars: 0.000000";
inline constexpr std::string_view kEntryBin = "bin: ";
inline constexpr std::string_view kEntryValue = " value: ";
inline constexpr std::string_view kEntryDecimals = ".000000";

// Whether a version text (line 0, with or without its line end) begins with
// "version 1", capitals or not. Text shorter than nine characters fails.
bool PassesVersionCheck(std::string_view versionText);

// The level that an entry line (without its line end) holds: its eighth
// character from the end, which is the tenth of the line followed by CR LF
// as it is fetched, or its first character when the line is shorter than
// eight. Nothing when that character is no decimal digit or the line is
// empty. Neither the bin nor the row's range is checked here. (Inline: a
// load takes fifteen.)
inline std::optional<int> LevelOf(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    const char c = line.size() >= 8 ? line[line.size() - 8] : line.front();
    if (c < '0' || c > '9')
        return std::nullopt;
    return c - '0';
}

} // namespace CharFile
