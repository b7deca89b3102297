// Reg: reads a named value of the system registry as the game, a 32-bit
// program, sees it. On Windows that is the real registry (its 32-bit view);
// elsewhere it is the registry of the Wine prefix that the game would run in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Reg {

enum class RootKey { LocalMachine };

// Where the registry that answered a lookup lives, for mapping the paths it
// holds to this host's folders: nothing on Windows, whose registry is this
// host's own; elsewhere the Wine prefix whose system.reg held the key.
struct Origin {
    std::optional<std::filesystem::path> winePrefix;
};

// The data of the value named exactly valueName (same case) under keyPath,
// less its last byte (the terminating zero of text), in code page 1252.
// Values are enumerated in order into a 255-character name buffer and a
// 255-byte data buffer; the first value that does not fit ends the search.
// A missing key, or no such value before that, gives empty text. Never
// fails. origin, when given, learns where the key was found.
std::string GetRegValue(
    RootKey root, std::string_view keyPath, std::string_view valueName, Origin* origin = nullptr);

// The same lookup in UTF-16, as the registry holds text, so that text in any
// script comes back whole; GetRegValue is this lookup with its texts in code
// page 1252. Its two buffers hold 255 UTF-16 units, text counted a unit a
// character and other data a unit a byte (each byte read as code page 1252):
// a value is found exactly where GetRegValue finds it.
std::u16string GetRegValueW(RootKey root, std::u16string_view keyPath,
    std::u16string_view valueName, Origin* origin = nullptr);

} // namespace Reg
