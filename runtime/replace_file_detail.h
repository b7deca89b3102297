// What the platform bodies of ReplaceFileContents share, and the POSIX body's
// choice of how its new file is made, which the tests set. Private to the
// replace and its tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ReplaceDetail {

// The file that writing through path reaches, symbolic links followed. A
// file with no write permission bit at all is error 70; failures to look at
// the path are the system's own errors. The Windows body's; the POSIX body
// follows the links with a look in each open folder, which it keeps.
std::filesystem::path WritableTarget(const std::filesystem::path& path);

// How the new file is made: unnamed (O_TMPFILE) and named only once whole,
// or named from the start, as where the file system has no unnamed files.
// ReplaceFileContents tries Unnamed first.
enum class TempFile { Unnamed, Named };

// The new file's name beside one named name: the name, cut where the two
// would not fit in a file name, ".strevane-save-" and six letters drawn
// from random (36 of its bits), which the caller takes from the system's
// random source for each name it tries.
std::string TempName(const std::string& name, std::uint64_t random);

inline constexpr std::string_view kTempInfix = ".strevane-save-";

} // namespace ReplaceDetail

// ReplaceFileContents with the way of making the new file tried first: the
// POSIX body's alone, for its tests.
void ReplaceFileContents(
    const std::filesystem::path& path, std::string_view bytes, ReplaceDetail::TempFile first);
