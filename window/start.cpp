#include "window/start.h"

#include <QApplication>

#include "window/command_line.h"
#include "window/display.h"
#include "window/form1.h"
#include "window/messages.h"
#include "window/platform_options.h"
#include "window/session_end.h"
#include "window/toolkit.h"
#include "window/version.h"

int Start(int argc, char* argv[], const StartSteps& steps)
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
    if (steps.endRequests) {
        const auto finish = [&form] { form.endSession(); };
        WhenAskedToEnd(finish);
        WhenTheSessionEnds({ &form, [&form] { return form.hasChanges(); },
            [&form] { return form.mayEndSession(); },
            [&form] { return Messages::SessionWaits(form.currentFileName()); }, finish });
    }
    if (steps.made)
        steps.made(form);
    form.show();
    if (!commandLine.file.isEmpty())
        form.openFile(commandLine.file);
    if (AskedToEnd())
        return 0;
    return app.exec();
}
