// The Windows store: the system registry itself. Compiled only on Windows.
#include "desktop/reg_store.h"

#include <windows.h>

namespace Reg {
namespace {

class WindowsStore : public Store {
public:
    long OpenKey(RootKey, std::string_view keyPath) override
    {
        const std::string path(keyPath);
        // The game is a 32-bit program and its installer wrote the 32-bit
        // view; a 64-bit build of the editor must ask for that view.
        return RegOpenKeyExA(
            HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &m_key);
    }

    long EnumValue(std::uint32_t index, char* name, std::uint32_t& nameLength, unsigned char* data,
        std::uint32_t& dataSize) override
    {
        DWORD nameChars = nameLength;
        DWORD dataBytes = dataSize;
        DWORD type = 0;
        const LONG rc
            = RegEnumValueA(m_key, index, name, &nameChars, nullptr, &type, data, &dataBytes);
        nameLength = nameChars;
        dataSize = dataBytes;
        return rc;
    }

    void CloseKey() override
    {
        RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

} // namespace

std::string GetRegValue(RootKey root, std::string_view keyPath, std::string_view valueName)
{
    WindowsStore store;
    return GetRegValue(store, root, keyPath, valueName);
}

} // namespace Reg
