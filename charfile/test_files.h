// The character-file text that every module's tests, the fuzz targets and the
// benchmarks build on: files as the game writes them, the exact bytes a save
// writes, the test data files, and load and save outcomes in words that a
// failed assertion shows. Without GoogleTest.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "charfile/layout.h"
#include "charfile/load.h"
#include "charfile/save.h"
#include "runtime/error.h"
#include "runtime/test_support.h"

namespace CharFileTest {

inline constexpr CharFile::Levels kKyleLevels { 4, 2, 1, 0, 3, 0, 0, 1, 0, 0, 2, 0, 1, 0, 0 };

inline constexpr CharFile::Levels kZero {};

// Weirdchar's text: the line end a save composes with.
inline constexpr std::string_view kWeirdchar = "\n";

inline std::filesystem::perms Mode(const std::filesystem::path& file)
{
    return std::filesystem::status(file).permissions();
}

// A character file of the test data, byte for byte.
inline std::string Fixture(const std::string& name)
{
    return ReadBytes(std::filesystem::path(STREVANE_MPC_TESTDATA) / name);
}

// Lines joined, each followed by eol.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& eol = "\n")
{
    std::string text;
    for (const auto& line : lines)
        text += line + eol;
    return text;
}

// The 23 lines of a character file as the game writes it, holding levels.
inline std::vector<std::string> CharacterLines(const CharFile::Levels& levels)
{
    std::vector<std::string> lines { "version 1", "model: ky.3do", "soundclass: ky.snd",
        "sidemat: sabergreen0.mat", "tipmat: sabergreen1.mat", "", "forcepowers:" };
    for (std::size_t i = 0; i < CharFile::kRowCount; ++i) {
        lines.push_back("bin: " + std::to_string(CharFile::kForcePowers[i].bin)
            + " value: " + std::to_string(levels[i]) + ".000000");
    }
    lines.push_back("spendable stars: 3.000000");
    return lines;
}

// The fifteen entries a save writes, each ended by a LF.
inline std::string SavedEntries(const CharFile::Levels& levels)
{
    std::string text;
    for (std::size_t i = 0; i < CharFile::kRowCount; ++i) {
        text += "bin: " + std::to_string(20 + i) + " value: " + std::to_string(levels[i])
            + ".000000\n";
    }
    return text;
}

// What a save writes after the head lines: the empty line, "forcepowers:",
// the entries and the closing line.
inline std::string SavedBody(const CharFile::Levels& levels)
{
    return "\nforcepowers:\n" + SavedEntries(levels) + "spendable stars: 0.000000\r\n";
}

// The whole saved file for a file whose lines 0 to 4 read head: CR LF after
// lines 0, 1, 2 and 4, LF after line 3, a lone LF for an empty line.
inline std::string SavedFile(const std::array<std::string, 5>& head, const CharFile::Levels& levels)
{
    std::string text;
    for (std::size_t k = 0; k < head.size(); ++k)
        text += head[k] + (head[k].empty() || k == 3 ? "\n" : "\r\n");
    return text + SavedBody(levels);
}

inline const std::array<std::string, 5> kKyleHead { "version 1", "model: ky.3do",
    "soundclass: ky.snd", "sidemat: sabergreen0.mat", "tipmat: sabergreen1.mat" };

// The levels of an accepted load; nothing when the file was rejected.
inline std::optional<CharFile::Levels> LevelsOf(const CharFile::LoadOutcome& outcome)
{
    if (const auto* loaded = std::get_if<CharFile::Loaded>(&outcome))
        return loaded->levels;
    return std::nullopt;
}

// "loaded", "not version 1", "not a regular file", "empty",
// "unreadable 53 File not found", "row 2 holds no level".
inline std::string Describe(const CharFile::LoadOutcome& outcome)
{
    const auto* rejected = std::get_if<CharFile::Rejected>(&outcome);
    if (!rejected)
        return "loaded";
    switch (rejected->why) {
    case CharFile::Rejection::NotVersion1:
        return "not version 1";
    case CharFile::Rejection::NotRegularFile:
        return "not a regular file";
    case CharFile::Rejection::Empty:
        return "empty";
    case CharFile::Rejection::Unreadable:
        return "unreadable " + std::to_string(rejected->error) + " "
            + std::string(ErrorDescription(rejected->error));
    case CharFile::Rejection::LineTooLong:
        return "line " + std::to_string(rejected->line) + " too long";
    case CharFile::Rejection::RowHoldsNoLevel:
        return "row " + std::to_string(rejected->row) + " holds no level";
    case CharFile::Rejection::KeepsChanging:
        return "keeps changing";
    }
    return "?";
}

// "saved", "refused 53 File not found", "refused: no character file",
// "refused: row 2 holds no level", "failed 70 Permission denied", "failed 57
// Device I/O error, old or new", "failed 75 Path/File access error, no
// writer".
inline std::string Describe(const CharFile::SaveOutcome& outcome)
{
    using CharFile::Rejection;
    const auto words = [](const char* kind, int number) {
        return std::string(kind) + " " + std::to_string(number) + " "
            + std::string(ErrorDescription(number));
    };
    if (const auto* refused = std::get_if<CharFile::Refused>(&outcome)) {
        const CharFile::Rejected& rejected = refused->rejected;
        switch (rejected.why) {
        case Rejection::NotVersion1:
        case Rejection::Empty:
            return "refused: no character file";
        case Rejection::Unreadable:
            return words("refused", rejected.error);
        case Rejection::NotRegularFile:
            return words("refused", Err::PathFileAccess);
        default:
            return "refused: " + Describe(CharFile::LoadOutcome(rejected));
        }
    }
    if (const auto* failed = std::get_if<CharFile::Failed>(&outcome)) {
        static constexpr const char* kLeft[]
            = { "", ", old or new", ", new not on disk", ", mixed" };
        return words("failed", failed->error) + kLeft[static_cast<int>(failed->left)]
            + (failed->noWriter ? ", no writer" : "");
    }
    return "saved";
}

} // namespace CharFileTest
