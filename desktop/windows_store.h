// The registry store of Windows: the system registry itself, in the 32-bit
// view that the game's installer wrote. Compiled only on Windows.
#pragma once

#include "desktop/reg_store.h"

namespace Reg {

class WindowsStore : public Store {
public:
    WindowsStore() = default;
    WindowsStore(const WindowsStore&) = delete;
    WindowsStore& operator=(const WindowsStore&) = delete;
    ~WindowsStore() override;

    long openKey(RootKey root, std::string_view keyPath) override;
    long enumValue(std::uint32_t index, char* name, std::uint32_t& nameLength, unsigned char* data,
        std::uint32_t& dataSize) override;
    void closeKey() override;

private:
    void* m_key = nullptr; // an HKEY, kept opaque so that this header needs no windows.h
};

} // namespace Reg
