// Small helpers for the character-file tests: files in a temporary folder,
// read and written byte for byte, and character files built from parts.
#pragma once

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charfile/layout.h"

namespace CharFileTest {

inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << file;
}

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
    std::vector<std::string> lines{"version 1", "model: ky.3do", "soundclass: ky.snd",
        "sidemat: sabergreen0.mat", "tipmat: sabergreen1.mat", "", "forcepowers:"};
    for (std::size_t i = 0; i < CharFile::kRowCount; ++i) {
        lines.push_back("bin: " + std::to_string(CharFile::kForcePowers[i].bin) + " value: "
            + std::to_string(levels[i]) + ".000000");
    }
    lines.push_back("spendable stars: 3.000000");
    return lines;
}

inline constexpr CharFile::Levels kKyleLevels{4, 2, 1, 0, 3, 0, 0, 1, 0, 0, 2, 0, 1, 0, 0};

// A folder that removes itself with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/strevane-charfile-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
            std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace CharFileTest
