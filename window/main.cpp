// Strevane: creates the application and its one window, and runs it until
// the window is closed.
#include <QApplication>

#include "window/form1.h"
#include "window/version.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The application name alone also serves as its display name; setting a
    // display name as well would make X11 append it to the window's caption.
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(STREVANE_VERSION_STRING));

    Form1 form;
    form.show();
    return app.exec();
}
