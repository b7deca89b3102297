/*
 * Finds a value by enumerating the key's values until a call fails. The overload taking a Store
 * and UTF-16 text holds the whole rule; the others convert texts or supply the system's store
 * around it.
 */
#include "desktop/reg_store.h"

#include <algorithm>
#include <array>

#include <QString>

#include "runtime/text.h"

namespace Reg {

namespace {

std::u16string Utf16(std::string_view codePage)
{
    return FromCodePage(codePage).toStdU16String();
}

std::string CodePage(const std::u16string& text)
{
    return ToCodePage(QString::fromStdU16String(text));
}

} // namespace

std::u16string GetRegValueW(
    Store& store, RootKey root, std::u16string_view keyPath, std::u16string_view valueName)
{
    std::u16string result;
    long last = store.openKey(root, keyPath);
    // Kept apart because the loop overwrites last, and only a key that was opened may be closed.
    const bool opened = last == Success;

    std::array<char16_t, kBufferSize> name;
    std::array<char16_t, kBufferSize> data;
    std::uint32_t index = 0;
    while (last == Success) {
        name.fill(u' ');
        data.fill(u' ');
        // Both lengths are in-out, so each round must restore the full buffer size that the
        // previous value's lengths replaced.
        std::uint32_t nameLength = kBufferSize;
        std::uint32_t dataLength = kBufferSize;
        last = store.enumValue(index, name.data(), nameLength, data.data(), dataLength);
        if (last == Success) {
            // The lengths come from the store; never read past the buffers.
            const std::u16string_view found(name.data(), std::min(nameLength, kBufferSize));
            // The search goes on after a match, so a later value of the same name replaces this
            // one.
            if (found == valueName) {
                // "C:\Games" arrives with length 9, its zero included, and 8 units are kept.
                const std::uint32_t length = std::min(dataLength, kBufferSize);
                // A value of length 0 has no terminating zero to drop.
                result.assign(data.begin(), data.begin() + (length == 0 ? 0 : length - 1));
            }
        }
        ++index;
    }
    if (opened)
        store.closeKey();
    return result;
}

std::string GetRegValue(
    Store& store, RootKey root, std::string_view keyPath, std::string_view valueName)
{
    return CodePage(GetRegValueW(store, root, Utf16(keyPath), Utf16(valueName)));
}

std::u16string GetRegValueW(
    RootKey root, std::u16string_view keyPath, std::u16string_view valueName, Origin* origin)
{
    const std::unique_ptr<Store> store = SystemStore();
    std::u16string value = GetRegValueW(*store, root, keyPath, valueName);
    // Read after the lookup, because the origin belongs to the key that openKey found.
    if (origin)
        *origin = store->origin();
    return value;
}

std::string GetRegValue(
    RootKey root, std::string_view keyPath, std::string_view valueName, Origin* origin)
{
    return CodePage(GetRegValueW(root, Utf16(keyPath), Utf16(valueName), origin));
}

} // namespace Reg
