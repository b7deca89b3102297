/*
 * Hands the address to ShellExecuteW and reports a failure before returning, so the context goes
 * unused and no report comes later.
 */
#include "desktop/web_page.h"

// shellapi.h takes its types from windows.h.
#include <windows.h>

#include <shellapi.h>

#include "runtime/system_error.h"
#include "runtime/text.h"

namespace Desktop {

WebOpener WebPageOpener()
{
    return WebOpener::WindowsShell;
}

void OpenWebPage(
    const std::string& address, QObject*, const std::function<void(const RuntimeError&)>& report)
{
    const std::wstring target = FromCodePage(address).toStdWString();
    const auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW returns more than 32 on success; lower values are error codes.
    if (code <= 32)
        report(RuntimeError(ErrorNumberFromShellExecute(code)));
}

} // namespace Desktop
