// Windows test aid: the program that opens addresses of one scheme, set in
// the registry for one test and put back after. It is written under
// HKLM\Software\Classes, the one place Wine's HKEY_CLASSES_ROOT reads.
// Windows only.
#pragma once

#include <optional>
#include <string>

#include <windows.h>

class ScopedUrlHandler {
public:
    // command is the open command, with "%1" where the address goes.
    ScopedUrlHandler(const std::wstring& scheme, const std::wstring& command)
        : m_key(L"Software\\Classes\\" + scheme)
    {
        m_existed = readCommand(m_old);
        write(m_key, L"URL Protocol", L"");
        write(m_key + L"\\shell\\open\\command", nullptr, command);
    }
    ~ScopedUrlHandler()
    {
        if (m_existed)
            write(m_key + L"\\shell\\open\\command", nullptr, m_old);
        else
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_key.c_str());
    }
    ScopedUrlHandler(const ScopedUrlHandler&) = delete;
    ScopedUrlHandler& operator=(const ScopedUrlHandler&) = delete;

    // The open command that the scheme has now.
    std::wstring command() const
    {
        std::wstring text;
        return readCommand(text) ? text : std::wstring();
    }

private:
    bool readCommand(std::wstring& text) const
    {
        wchar_t data[2048];
        DWORD size = sizeof data;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, (m_key + L"\\shell\\open\\command").c_str(), nullptr,
                RRF_RT_REG_SZ, nullptr, data, &size)
            != ERROR_SUCCESS)
            return false;
        text = data;
        return true;
    }

    static void write(const std::wstring& key, const wchar_t* name, const std::wstring& text)
    {
        HKEY handle = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                &handle, nullptr)
            != ERROR_SUCCESS)
            return;
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }

    std::wstring m_key;
    std::wstring m_old;
    bool m_existed = false;
};
