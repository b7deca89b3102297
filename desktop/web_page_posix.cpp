#include "desktop/web_page.h"

#include <QProcess>

#include "runtime/system_error.h"
#include "runtime/text.h"

namespace Desktop {

WebOpener WebPageOpener()
{
    return WebOpener::XdgOpen;
}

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
            if (status != QProcess::NormalExit)
                report(RuntimeError(Err::FileNotFound));
            else if (exitCode != 0)
                report(RuntimeError(ErrorNumberFromOpenerExit(exitCode)));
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

} // namespace Desktop
