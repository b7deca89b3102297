// The editor's side of startup_bench, `editor_window [FILE]`: the steps of
// window/main.cpp's start (the names, the command line, the display check,
// the application, the window, the file), without what no start in the
// bench reaches (the system's requests to end, the last catch) and the
// platform options, which only Windows has; it ends once it is up. Without a
// file that is when its window is shown; with one, when the line-21 box of
// the load is shown over it, which then must have taken the file's levels
// (status 1 when it has not).
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "bench/shown.h"
#include "window/command_line.h"
#include "window/display.h"
#include "window/form1.h"
#include "window/toolkit.h"
#include "window/version.h"

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(STREVANE_RELEASE_STRING));

    const CommandLine commandLine = ReadCommandLine(argc, argv);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    if (!CanShowWindows(commandLine.displayNamed))
        return 1;

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("strevane"));

    Form1 form;
    const bool withFile = !commandLine.file.isEmpty();
    const EndWhenShown end([&](QWidget* window) -> std::optional<int> {
        if (!withFile)
            return window == &form ? std::optional(0) : std::nullopt;
        if (!qobject_cast<QMessageBox*>(window))
            return std::nullopt;
        return form.command2()->isEnabled() ? 0 : 1;
    });
    form.show();
    if (withFile)
        form.openFile(commandLine.file);
    return app.exec();
}
