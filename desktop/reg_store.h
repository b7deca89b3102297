// The lookup rule of Reg::GetRegValue over a registry store of three
// operations: open a key for querying, enumerate its values by index, close
// it. Each platform supplies the store (the real registry on Windows, a Wine
// prefix's files elsewhere), and tests can read through any store.
//
// The store reads in UTF-16, as the registry holds text, and counts its
// buffers as RegEnumValueA counts them in code page 1252, a byte a character:
// so one store serves both lookups, GetRegValue being GetRegValueW with its
// texts in code page 1252.
//
// The codes are Windows' own: 0 success, 2 missing key, 234 a name or data
// that does not fit the caller's buffers, 259 no value left at that index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/reg.h"

namespace Reg {

inline constexpr long Success = 0;
inline constexpr long FileNotFound = 2;
inline constexpr long MoreData = 234;
inline constexpr long NoMoreItems = 259;

// Both enumeration buffers hold 255 UTF-16 units, the name's with its
// terminating zero.
inline constexpr std::uint32_t kBufferSize = 255;

class Store {
public:
    virtual ~Store() = default;

    // Opens keyPath under root for querying its values.
    virtual long openKey(RootKey root, std::u16string_view keyPath) = 0;

    // The value at index of the open key, as RegEnumValueW gives it but
    // counted as RegEnumValueA counts it. On entry nameLength and dataLength
    // are the buffers' sizes; on success nameLength is the name's length
    // without its zero and dataLength the data's: text (types 1, 2, 7) in
    // UTF-16 units counting its zero, an odd last byte dropped; other data a
    // unit a byte, each byte read as code page 1252. So a value fits where it
    // fits RegEnumValueA's buffers, whatever characters its text holds, and
    // its data back in code page 1252 are the bytes RegEnumValueA gives.
    virtual long enumValue(std::uint32_t index, char16_t* name, std::uint32_t& nameLength,
        char16_t* data, std::uint32_t& dataLength)
        = 0;

    // Closes the key that openKey opened.
    virtual void closeKey() = 0;

    // Where the key that the last openKey opened was found.
    virtual Origin origin() const { return {}; }
};

// The store of this host's registry, as GetRegValue(root, keyPath, valueName)
// and GetRegValueW read it: one body for each platform
// (system_store_windows.cpp, system_store_wine.cpp).
std::unique_ptr<Store> SystemStore();

// The lookup rule over store: the last value named exactly valueName before
// the first enumeration call that fails, its data less the last unit.
std::u16string GetRegValueW(
    Store& store, RootKey root, std::u16string_view keyPath, std::u16string_view valueName);

// The same lookup with its texts in code page 1252.
std::string GetRegValue(
    Store& store, RootKey root, std::string_view keyPath, std::string_view valueName);

} // namespace Reg
