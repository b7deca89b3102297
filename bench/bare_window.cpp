// The floor for startup_bench: the least a Qt Widgets program does to show a
// window, ending as soon as it is up, in the same way editor_window does.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(326, 430);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
