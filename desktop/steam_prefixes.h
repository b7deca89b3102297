// The Wine prefixes of Steam's Proton: steamapps/compatdata/*/pfx in each
// Steam folder of a home folder and in the other libraries that Steam lists
// in its libraryfolders.vdf. Start-up waits on this search, so it is
// bounded whatever Steam's files hold: the list is read only when it is a
// regular file of at most 1 MiB, at most 64 libraries are looked in, in
// the list's order, and at most 1024 entries of each library's compatdata
// folder, in the order the folder gives them.
#pragma once

#include <filesystem>
#include <vector>

namespace Wine {

// The prefixes in the order they are tried: the Steam folders' own first,
// each library's in the order of its folder names.
std::vector<std::filesystem::path> ProtonPrefixes(const std::filesystem::path& home);

} // namespace Wine
