// The lookup rule of Reg::GetRegValue over a registry store of three
// operations: open a key for querying, enumerate its values by index, close
// it. Each platform supplies the store (the real registry on Windows, a Wine
// prefix's files elsewhere), and tests can read through any store.
//
// A second store of the same three operations reads in UTF-16, as the wide
// registry calls do (WideStore, for GetRegValueW).
//
// The codes are Windows' own: 0 success, 2 missing key, 234 a name or data
// that does not fit the caller's buffers, 259 no value left at that index.
// Nothing here uses Qt, so the Windows store builds with the cross compiler.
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

// Both enumeration buffers hold 255: characters for the name (with its
// terminating zero), bytes for the data.
inline constexpr std::uint32_t BufferSize = 255;

class Store {
public:
    virtual ~Store() = default;

    // Opens keyPath (code page 1252) under root for querying its values.
    virtual long openKey(RootKey root, std::string_view keyPath) = 0;

    // The value at index of the open key, as RegEnumValueA gives it. On entry
    // nameLength and dataSize are the buffers' sizes; on success nameLength is
    // the name's length without its zero and dataSize the data's size (for
    // text, counting its zero), both in code page 1252.
    virtual long enumValue(std::uint32_t index, char* name, std::uint32_t& nameLength,
        unsigned char* data, std::uint32_t& dataSize)
        = 0;

    // Closes the key that openKey opened.
    virtual void closeKey() = 0;

    // Where the key that the last openKey opened was found.
    virtual Origin origin() const { return {}; }
};

// The same store in UTF-16, as RegEnumValueW gives a value, its buffers
// counted as RegEnumValueA counts them in code page 1252, one a character: on
// entry nameLength and dataLength are the buffers' sizes in UTF-16 units; on
// success nameLength is the name's length without its zero and dataLength the
// data's length, text (types 1, 2, 7) in UTF-16 units counting its zero, any
// other data one unit a byte (the byte's value). So a value fits exactly when
// it fits the code page store, whatever characters its text holds.
class WideStore {
public:
    virtual ~WideStore() = default;

    virtual long openKey(RootKey root, std::u16string_view keyPath) = 0;
    virtual long enumValue(std::uint32_t index, char16_t* name, std::uint32_t& nameLength,
        char16_t* data, std::uint32_t& dataLength)
        = 0;
    virtual void closeKey() = 0;
    virtual Origin origin() const { return {}; }
};

// The stores of this host's registry, as GetRegValue(root, keyPath,
// valueName) and GetRegValueW read it: one body for each platform
// (system_store_windows.cpp, system_store_wine.cpp).
std::unique_ptr<Store> SystemStore();
std::unique_ptr<WideStore> SystemWideStore();

// GetRegValue's rule over store: the last value named exactly valueName before
// the first enumeration call that fails, its data less the last byte.
std::string GetRegValue(
    Store& store, RootKey root, std::string_view keyPath, std::string_view valueName);

// The same rule over a wide store, in UTF-16 units.
std::u16string GetRegValueW(
    WideStore& store, RootKey root, std::u16string_view keyPath, std::u16string_view valueName);

} // namespace Reg
