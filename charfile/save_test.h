// What the save tests share: saving as the window does, the prompt it would
// show, and the entries the fifteen levels become.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "charfile/compose.h"
#include "charfile/layout.h"
#include "charfile/save.h"
#include "runtime/error.h"

namespace CharFileTest {

inline constexpr std::string_view kWeirdchar = "\n";
inline constexpr CharFile::Levels kZero {};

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

inline std::string Entries(const CharFile::Levels& levels)
{
    std::string text;
    for (std::size_t i = 0; i < CharFile::kRowCount; ++i)
        text += "bin: " + std::to_string(20 + i) + " value: " + std::to_string(levels[i])
            + ".000000\n";
    return text;
}

inline std::filesystem::perms Mode(const std::filesystem::path& file)
{
    return std::filesystem::status(file).permissions();
}

} // namespace CharFileTest
