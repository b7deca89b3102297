// The Wine prefix that the game would run in, and the registry store over
// it. The prefixes are tried in a fixed order: WINEPREFIX, ~/.wine, then
// Steam's Proton prefixes (steamapps/compatdata/*/pfx of each Steam folder
// and of its other libraries); a lookup takes the first whose system.reg
// holds the key. PrefixStore::origin tells which one answered, so that the
// game's folder is mapped through the same prefix's drives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/reg_store.h"
#include "desktop/wine_registry.h"

namespace Wine {

// Prefixes in the order they are tried, read afresh from the environment.
std::vector<std::filesystem::path> PrefixCandidates();

// The values of keyPath in the HKEY_LOCAL_MACHINE of prefix,
// as a 32-bit program sees them: in a 64-bit prefix Software\X is first
// Software\Wow6432Node\X, and the plain key only when that one is missing.
std::optional<std::vector<Wine::RegistryValue>> ReadMachineKey(
    const std::filesystem::path& prefix, const QString& keyPath);

// A value's data as PrefixStore gives it: text (types 1, 2, 7) in UTF-16 as
// the file holds it, an odd last byte dropped; other data a unit a byte, read
// as code page 1252.
std::u16string DataUnits(const Wine::RegistryValue& value);

// The store over the candidate prefixes, as Reg::Store says.
class PrefixStore : public Reg::Store {
public:
    explicit PrefixStore(std::vector<std::filesystem::path> candidates);

    long openKey(Reg::RootKey root, std::u16string_view keyPath) override;
    long enumValue(std::uint32_t index, char16_t* name, std::uint32_t& nameLength, char16_t* data,
        std::uint32_t& dataLength) override;
    void closeKey() override;
    // The prefix whose registry the last openKey opened.
    Reg::Origin origin() const override;

private:
    std::vector<std::filesystem::path> m_candidates;
    std::optional<std::filesystem::path> m_opened;
    std::vector<Wine::RegistryValue> m_values;
};

// The host folder that windowsPath ("C:\...") names through prefix's
// dosdevices drive links, each part matched without regard to case; nullopt
// when there is no drive letter or the folder does not exist.
std::optional<std::filesystem::path> HostFolder(
    const std::filesystem::path& prefix, const QString& windowsPath);

} // namespace Wine
