// Small helpers for the character-file tests: character files built from
// parts, the test data read byte for byte, and saving as the window does. The temporary folder and
// the byte-exact file helpers are in runtime/test_support.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "charfile/compose.h"
#include "charfile/layout.h"
#include "charfile/save.h"
#include "runtime/error.h"
#include "runtime/test_support.h"

namespace CharFileTest {

inline std::string Fixture(const std::string& name)
{
    return ReadBytes(std::filesystem::path(STREVANE_TESTDATA) / name);
}

// Lines joined, each followed by eol.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& eol = "\n")
{
    std::string text;
    for (const auto& line : lines)
        text += line + eol;
    return text;
}

// The lines of a character file as the game writes it, holding levels.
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

inline constexpr CharFile::Levels kKyleLevels { 4, 2, 1, 0, 3, 0, 0, 1, 0, 0, 2, 0, 1, 0, 0 };
inline constexpr CharFile::Levels kZero {};
inline constexpr std::string_view kWeirdchar = "\n";

// What the save button does once the file has been accepted: compose from
// the file as it is now and write.
inline void Save(const std::filesystem::path& file, const CharFile::Levels& levels)
{
    CharFile::SaveString(file, CharFile::ComposeText(file, levels, kWeirdchar));
}

// The prompt the window would show for saving file, or "" for none.
inline std::string SavePrompt(const std::filesystem::path& file, const CharFile::Levels& levels)
{
    if (const auto refusal = CharFile::SaveRefusal(file))
        return *refusal;
    try {
        Save(file, levels);
    } catch (const RuntimeError& e) {
        return CharFile::SaveErrorPrompt(e.number());
    }
    return "";
}

inline std::filesystem::perms Mode(const std::filesystem::path& file)
{
    return std::filesystem::status(file).permissions();
}

} // namespace CharFileTest
