#include "desktop/reg_store.h"

#include <algorithm>
#include <array>

namespace Reg {

namespace {

// GetRegValue's rule over either store: Char is a character of its names
// and Unit one of its data.
template <typename Char, typename Unit, typename StoreType>
std::basic_string<Char> Lookup(StoreType& store, RootKey root, std::basic_string_view<Char> keyPath,
    std::basic_string_view<Char> valueName)
{
    std::basic_string<Char> result;
    long last = store.openKey(root, keyPath);
    const bool opened = last == Success;

    std::array<Char, BufferSize> name;
    std::array<Unit, BufferSize> data;
    std::uint32_t index = 0;
    while (last == Success) {
        name.fill(Char(' '));
        data.fill(Unit(' '));
        std::uint32_t nameLength = BufferSize;
        std::uint32_t dataSize = BufferSize;
        last = store.enumValue(index, name.data(), nameLength, data.data(), dataSize);
        if (last == Success) {
            // The lengths come from the store; never read past the buffers.
            const std::basic_string_view<Char> found(name.data(), std::min(nameLength, BufferSize));
            if (found == valueName) {
                const std::uint32_t size = std::min(dataSize, BufferSize);
                // A value of size 0 has no terminating zero to drop.
                result.assign(data.begin(), data.begin() + (size == 0 ? 0 : size - 1));
            }
        }
        ++index;
    }
    if (opened)
        store.closeKey();
    return result;
}

} // namespace

std::string GetRegValue(
    Store& store, RootKey root, std::string_view keyPath, std::string_view valueName)
{
    return Lookup<char, unsigned char>(store, root, keyPath, valueName);
}

std::u16string GetRegValueW(
    WideStore& store, RootKey root, std::u16string_view keyPath, std::u16string_view valueName)
{
    return Lookup<char16_t, char16_t>(store, root, keyPath, valueName);
}

std::string GetRegValue(
    RootKey root, std::string_view keyPath, std::string_view valueName, Origin* origin)
{
    const std::unique_ptr<Store> store = SystemStore();
    std::string value = GetRegValue(*store, root, keyPath, valueName);
    if (origin)
        *origin = store->origin();
    return value;
}

std::u16string GetRegValueW(
    RootKey root, std::u16string_view keyPath, std::u16string_view valueName, Origin* origin)
{
    const std::unique_ptr<WideStore> store = SystemWideStore();
    std::u16string value = GetRegValueW(*store, root, keyPath, valueName);
    if (origin)
        *origin = store->origin();
    return value;
}

} // namespace Reg
