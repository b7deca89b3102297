// The registry store of Windows: the system registry itself, in the 32-bit
// view that the game's installer wrote.
#include <windows.h>

#include "desktop/reg_store.h"

namespace Reg {

namespace {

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
    HKEY m_key = nullptr;
};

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
    const LONG rc = RegEnumValueA(m_key, index, name, &nameChars, nullptr, &type, data, &dataBytes);
    nameLength = nameChars;
    dataSize = dataBytes;
    return rc;
}

void WindowsStore::closeKey()
{
    RegCloseKey(m_key);
    m_key = nullptr;
}

} // namespace

std::unique_ptr<Store> SystemStore()
{
    return std::make_unique<WindowsStore>();
}

} // namespace Reg
