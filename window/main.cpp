// Strevane: reads the command line, creates the application and its one
// window, opens the file given, and runs until the window is closed or the
// system asks the program to end.
#include <cstdio>
#include <exception>

#include <QApplication>

#include "runtime/error.h"
#include "runtime/system_error.h"
#include "window/command_line.h"
#include "window/display.h"
#include "window/form1.h"
#include "window/messages.h"
#include "window/platform_options.h"
#include "window/session_end.h"
#include "window/toolkit.h"
#include "window/version.h"

namespace {

int Run(int argc, char* argv[])
{
    // The application name alone also serves as its display name; setting a
    // display name as well would make X11 append it to the window's caption.
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(STREVANE_RELEASE_STRING));

    const CommandLine commandLine = ReadCommandLine(argc, argv);
    if (commandLine.exitCode)
        return *commandLine.exitCode;
    if (!CanShowWindows(commandLine.displayNamed))
        return 1;

    QtArguments qtArguments(argc, argv);
    QApplication app(qtArguments.argc(), qtArguments.argv());
    // Wayland ties the window to the desktop entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("strevane"));

    Form1 form;
    const auto finish = [&form] { form.endSession(); };
    WhenAskedToEnd(finish);
    WhenTheSessionEnds(
        { &form, [&form] { return form.hasChanges(); }, [&form] { return form.mayEndSession(); },
            [&form] { return Messages::SessionWaits(form.currentFileName()); }, finish });
    form.show();
    if (!commandLine.file.isEmpty())
        form.openFile(commandLine.file);
    if (AskedToEnd())
        return 0;
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    KeepEndRequests();
    // The window words every failure of its own; this is for what comes
    // before it exists, such as a display that refuses the connection.
    try {
        return Run(argc, argv);
    } catch (...) {
        std::fprintf(stderr, "strevane: %s\n", ErrorDescription(CurrentErrorNumber()).data());
        return 1;
    }
}
