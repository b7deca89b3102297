// The editor's side of startup_bench: the program's own window, started as
// window/main.cpp starts it, ending as soon as it is up, as bare_window does
// for the floor.
#include <QApplication>
#include <QTimer>

#include "window/form1.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    Form1 form;
    form.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
