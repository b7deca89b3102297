#include "desktop/reg_store.h"

#include <algorithm>
#include <array>

namespace Reg {

std::string GetRegValue(
    Store& store, RootKey root, std::string_view keyPath, std::string_view valueName)
{
    std::string result;
    long last = store.openKey(root, keyPath);
    const bool opened = last == Success;

    std::array<char, BufferSize> name;
    std::array<unsigned char, BufferSize> data;
    std::uint32_t index = 0;
    while (last == Success) {
        name.fill(' ');
        data.fill(' ');
        std::uint32_t nameLength = BufferSize;
        std::uint32_t dataSize = BufferSize;
        last = store.enumValue(index, name.data(), nameLength, data.data(), dataSize);
        if (last == Success) {
            // The lengths come from the store; never read past the buffers.
            const std::string_view found(name.data(), std::min(nameLength, BufferSize));
            if (found == valueName) {
                const std::uint32_t size = std::min(dataSize, BufferSize);
                // A value of size 0 has no terminating zero to drop.
                result.assign(reinterpret_cast<const char*>(data.data()), size == 0 ? 0 : size - 1);
            }
        }
        ++index;
    }
    if (opened)
        store.closeKey();
    return result;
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

} // namespace Reg
