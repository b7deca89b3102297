#include "desktop/windows_store.h"

#include <windows.h>

namespace Reg {

WindowsStore::~WindowsStore()
{
    if (m_key)
        closeKey();
}

long WindowsStore::openKey(RootKey, std::string_view keyPath)
{
    const std::string path(keyPath);
    HKEY key = nullptr;
    // The game is a 32-bit program and its installer wrote the 32-bit view; a
    // 64-bit build of the editor must ask for that view.
    const LONG rc = RegOpenKeyExA(
        HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key);
    if (rc == ERROR_SUCCESS)
        m_key = key;
    return rc;
}

long WindowsStore::enumValue(std::uint32_t index, char* name, std::uint32_t& nameLength,
    unsigned char* data, std::uint32_t& dataSize)
{
    DWORD nameChars = nameLength;
    DWORD dataBytes = dataSize;
    DWORD type = 0;
    const LONG rc = RegEnumValueA(
        static_cast<HKEY>(m_key), index, name, &nameChars, nullptr, &type, data, &dataBytes);
    nameLength = nameChars;
    dataSize = dataBytes;
    return rc;
}

void WindowsStore::closeKey()
{
    RegCloseKey(static_cast<HKEY>(m_key));
    m_key = nullptr;
}

std::string GetRegValue(RootKey root, std::string_view keyPath, std::string_view valueName)
{
    WindowsStore store;
    return GetRegValue(store, root, keyPath, valueName);
}

} // namespace Reg
