// The floor of startup_bench: the editor's window as plain Qt builds it, with
// the same controls in the same places (a File menu of three items, fifteen
// labelled sliders, two buttons) and nothing of the editor's own. It ends
// once shown, as editor_window does.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

#include "bench/shown.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&About"));
    file->addAction(QStringLiteral("&Website"));
    file->addAction(QStringLiteral("E&xit"));

    auto* client = new QWidget(&window);
    client->setFixedSize(326, 408);
    window.setCentralWidget(client);
    for (int row = 0; row < 15; ++row) {
        const int top = 8 + 24 * row;
        auto* label = new QLabel(QStringLiteral("Force power %1").arg(row + 1), client);
        label->setGeometry(8, top, 113, 17);
        auto* slider = new QSlider(Qt::Horizontal, client);
        slider->setGeometry(120, top, 200, 17);
        slider->setRange(0, 4);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
    }
    (new QPushButton(QStringLiteral("Open MPC File"), client))->setGeometry(8, 376, 89, 25);
    auto* save = new QPushButton(QStringLiteral("Save"), client);
    save->setGeometry(248, 376, 73, 25);
    save->setEnabled(false);

    const EndWhenShown end([](QWidget*) { return std::optional(0); });
    window.show();
    return app.exec();
}
