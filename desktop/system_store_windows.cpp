// The registry store of Windows: the system registry itself, in the 32-bit
// view that the game's installer wrote, through the wide calls, which give
// text as the registry holds it (UTF-16) whatever the system's code page.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QString>

#include "desktop/reg_store.h"
#include "runtime/text.h"

namespace Reg {

namespace {

class WindowsStore : public Store {
public:
    WindowsStore() = default;
    WindowsStore(const WindowsStore&) = delete;
    WindowsStore& operator=(const WindowsStore&) = delete;
    ~WindowsStore() override;

    long openKey(RootKey root, std::u16string_view keyPath) override;
    long enumValue(std::uint32_t index, char16_t* name, std::uint32_t& nameLength, char16_t* data,
        std::uint32_t& dataLength) override;
    void closeKey() override;

private:
    HKEY m_key = nullptr;
};

WindowsStore::~WindowsStore()
{
    if (m_key)
        closeKey();
}

long WindowsStore::openKey(RootKey, std::u16string_view keyPath)
{
    const std::wstring path(keyPath.begin(), keyPath.end());
    HKEY key = nullptr;
    // The game is a 32-bit program and its installer wrote the 32-bit view; a
    // 64-bit build of the editor must ask for that view.
    const LONG rc = RegOpenKeyExW(
        HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key);
    if (rc == ERROR_SUCCESS)
        m_key = key;
    return rc;
}

long WindowsStore::enumValue(std::uint32_t index, char16_t* name, std::uint32_t& nameLength,
    char16_t* data, std::uint32_t& dataLength)
{
    // Room for dataLength units of text and the odd byte that RegEnumValueA
    // drops; other data must fit in dataLength bytes.
    std::vector<BYTE> bytes(std::size_t { dataLength } * sizeof(char16_t) + 1);
    DWORD nameChars = nameLength;
    DWORD dataBytes = static_cast<DWORD>(bytes.size());
    DWORD type = 0;
    const LONG rc = RegEnumValueW(m_key, index, reinterpret_cast<wchar_t*>(name), &nameChars,
        nullptr, &type, bytes.data(), &dataBytes);
    nameLength = nameChars;
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        dataLength = dataBytes / sizeof(char16_t);
        std::memcpy(data, bytes.data(), std::size_t { dataLength } * sizeof(char16_t));
        return ERROR_SUCCESS;
    }
    if (dataBytes > dataLength)
        return ERROR_MORE_DATA;
    const std::u16string units
        = FromCodePage({ reinterpret_cast<const char*>(bytes.data()), dataBytes }).toStdU16String();
    std::copy(units.begin(), units.end(), data);
    dataLength = dataBytes;
    return ERROR_SUCCESS;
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
