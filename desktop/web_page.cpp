#include "desktop/web_page.h"

#include "runtime/text.h"

#ifdef _WIN32
// shellapi.h takes its types from windows.h.
#include <windows.h>

#include <shellapi.h>
#else
#include <QProcess>
#endif

namespace Desktop {

std::string WebPageAddress()
{
    return STREVANE_WEB_PAGE;
}

#ifdef _WIN32

void OpenWebPage(
    const std::string& address, QObject*, const std::function<void(const RuntimeError&)>& report)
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

void OpenWebPage(const std::string& address, QObject* context,
    const std::function<void(const RuntimeError&)>& report)
{
    // Not a child of context: closing the editor must not end the browser
    // that the opener may still be running.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({ FromCodePage(address) });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // xdg-open ends in failure when it finds nothing to open the address with.
    QObject::connect(
        process, &QProcess::finished, context, [report](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != 0)
                report(RuntimeError(Err::FileNotFound));
        });
    QObject::connect(process, &QProcess::errorOccurred, context,
        [report, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            report(RuntimeError(Err::FileNotFound));
        });
    process->start();
}

#endif

} // namespace Desktop
