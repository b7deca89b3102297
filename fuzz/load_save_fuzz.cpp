// A load of any bytes and, when the file is accepted, a save with the levels
// it loaded: the saved file has the 23-line layout, its head lines keep their
// bytes, and it loads again with the same levels.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "charfile/load.h"
#include "charfile/save.h"
#include "charfile/test_files.h"
#include "fuzz/fuzz_support.h"

namespace {

// The head lines a save carries over: the file's lines 0 to 4, empty where
// it has fewer.
std::array<std::string, 5> Head(const std::vector<std::string>& lines)
{
    std::array<std::string, 5> head;
    for (std::size_t k = 0; k < head.size() && k < lines.size(); ++k)
        head[k] = lines[k];
    return head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = Fuzz::WriteScratch("kyle.mpc", bytes);

    const CharFile::LoadOutcome outcome = CharFile::LoadLevels(file);
    const auto* loaded = std::get_if<CharFile::Loaded>(&outcome);
    if (!loaded)
        return 0;
    for (std::size_t i = 0; i < loaded->levels.size(); ++i)
        FUZZ_CHECK(
            loaded->levels[i] >= 0 && loaded->levels[i] <= CharFile::kForcePowers[i].highest);

    const CharFile::SaveOutcome saved = CharFile::Save(file, loaded->levels, "\n");
    FUZZ_CHECK(std::holds_alternative<CharFile::Saved>(saved));

    const std::string after = ReadBytes(file);
    FUZZ_CHECK(std::count(after.begin(), after.end(), '\n') == 23);
    FUZZ_CHECK(after == CharFileTest::SavedFile(Head(Fuzz::SplitLines(bytes)), loaded->levels));

    const CharFile::LoadOutcome again = CharFile::LoadLevels(file);
    const auto* reloaded = std::get_if<CharFile::Loaded>(&again);
    FUZZ_CHECK(reloaded && reloaded->levels == loaded->levels);
    return 0;
}
