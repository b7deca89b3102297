#include "desktop/web_page.h"

#include "runtime/text.h"

#ifdef _WIN32
// shellapi.h takes its types from windows.h.
#include <windows.h>

#include <shellapi.h>
#else
#include <QProcess>
#include <QStandardPaths>
#endif

namespace Desktop {

std::string WebPageAddress()
{
    return STREVANE_WEB_PAGE;
}

#ifdef _WIN32

void OpenWebPage(const std::string& address, const std::function<void(const RuntimeError&)>& report)
{
    const std::wstring target = FromCodePage(address).toStdWString();
    const auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code > 32)
        return;
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case SE_ERR_NOASSOC:
        report(RuntimeError(Err::FileNotFound));
        break;
    case ERROR_PATH_NOT_FOUND:
        report(RuntimeError(Err::PathNotFound));
        break;
    case SE_ERR_ACCESSDENIED:
        report(RuntimeError(Err::PermissionDenied));
        break;
    default:
        report(RuntimeError(Err::InvalidCall));
    }
}

#else

void OpenWebPage(const std::string& address, const std::function<void(const RuntimeError&)>& report)
{
    static const QString opener = QStringLiteral("xdg-open");
    QProcess process;
    process.setProgram(opener);
    process.setArguments({ FromCodePage(address) });
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return;
    // Qt looks the program up on PATH; not finding it there is the one
    // failure with a name of its own.
    if (QStandardPaths::findExecutable(opener).isEmpty())
        report(RuntimeError(Err::FileNotFound));
    else
        report(RuntimeError(Err::InvalidCall));
}

#endif

} // namespace Desktop
