// A load of any bytes and, when the file is accepted, a save with the levels
// it loaded: the saved file has the 23-line layout, its head lines keep their
// bytes, and it loads again with the same levels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "charfile/load.h"
#include "charfile/save.h"
#include "fuzz/fuzz_support.h"

namespace {

// The bytes a save writes: lines 0 to 4 as the file held them (CR LF after a
// non-empty one but line 3, LF alone otherwise), then the fixed lines and the
// entries.
std::string SavedFile(const std::vector<std::string>& lines, const CharFile::Levels& levels)
{
    std::string text;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string line = k < lines.size() ? lines[k] : std::string();
        text += line + (line.empty() || k == 3 ? "\n" : "\r\n");
    }
    text += "\nforcepowers:\n";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        text += "bin: " + std::to_string(20 + i) + " value: " + std::to_string(levels[i])
            + ".000000\n";
    }
    return text + "spendable stars: 0.000000\r\n";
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

    std::ifstream in(file, std::ios::binary);
    const std::string after { std::istreambuf_iterator<char>(in), {} };
    FUZZ_CHECK(std::count(after.begin(), after.end(), '\n') == 23);
    FUZZ_CHECK(after == SavedFile(Fuzz::SplitLines(bytes), loaded->levels));

    const CharFile::LoadOutcome again = CharFile::LoadLevels(file);
    const auto* reloaded = std::get_if<CharFile::Loaded>(&again);
    FUZZ_CHECK(reloaded && reloaded->levels == loaded->levels);
    return 0;
}
