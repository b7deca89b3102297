// Small helpers for the character-file tests: character files built from
// parts, and the test data read byte for byte. The temporary folder and the
// byte-exact file helpers are in runtime/test_support.h.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "charfile/layout.h"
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

} // namespace CharFileTest
