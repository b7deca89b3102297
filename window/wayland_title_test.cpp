// The message boxes on Wayland, where Qt draws each window's title bar itself,
// in a real compositor: whatever the box says, its title is drawn whole.
// Each box is photographed by the compositor and the ink of its title
// compared with that of the same title on a box wide enough for any title.
// Run by wayland_title_test.sh, which starts the compositor.
#include <chrono>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/qt_toolkit.h"

namespace {

// Rows of Qt's own title bar on Wayland, above the box's contents.
constexpr int kTitleBarHeight = 30;
// What lies left and right of the title in that bar: the window icon, and
// the three buttons.
constexpr int kIconRoom = 35;
constexpr int kButtonsRoom = 77;
// Weston's panel across the top of the screen, with its clock.
constexpr int kPanelHeight = 40;

// The whole screen as the compositor shows it; a null image when it could
// not be had.
QImage Screenshot()
{
    const TempFolder folder;
    QProcess shooter;
    shooter.setWorkingDirectory(FromPath(folder.path()));
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return {};
    const QStringList shots = QDir(FromPath(folder.path())).entryList({ QStringLiteral("*.png") });
    return shots.isEmpty() ? QImage()
                           : QImage(FromPath(folder.path()) + u'/' + shots.constFirst())
                                 .convertToFormat(QImage::Format_RGB32);
}

// Where shot differs from the empty desktop, below the compositor's panel.
QRect ChangedArea(const QImage& shot, const QImage& desktop, int below)
{
    QRect changed;
    for (int y = below; y < shot.height(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        const auto* before = reinterpret_cast<const QRgb*>(desktop.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if (now[x] != before[x])
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

// The columns of the title bar, between icon and buttons, that hold ink of
// the title: the first and the last.
std::pair<int, int> TitleInk(const QImage& shot, const QRect& box)
{
    const QRgb background = shot.pixel(box.left() + kIconRoom, box.top() + 2);
    int first = -1;
    int last = -1;
    for (int x = box.left() + kIconRoom; x < box.right() - kButtonsRoom; ++x) {
        for (int y = box.top(); y < box.top() + kTitleBarHeight; ++y) {
            if (shot.pixel(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return { first - box.left(), last - box.left() };
}

struct Shown {
    QRect box;
    std::pair<int, int> ink;
};

class WaylandTitle : public ::testing::Test {
protected:
    // The empty desktop once the shell has drawn it: its background has
    // taken the place of the compositor's black screen, and two pictures in
    // a row agree. Ten seconds at most.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("wayland"));
        QImage previous;
        for (int tries = 0; tries < 100; ++tries) {
            s_desktop = Screenshot();
            ASSERT_FALSE(s_desktop.isNull()) << "weston-screenshooter gave no picture";
            QImage black(s_desktop.size(), s_desktop.format());
            black.fill(Qt::black);
            if (s_desktop == previous && s_desktop != black)
                return;
            previous = s_desktop;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "the desktop did not settle";
    }

    // Shows the box as the program does and photographs it once drawn: when
    // two pictures in a row agree, Qt has drawn all of it and the last box
    // has gone. Ten seconds at most.
    Shown show(const QString& prompt, const QString& title)
    {
        QImage shot;
        QImage previous;
        int tries = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            shot = Screenshot();
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const bool drawn = box && !shot.isNull() && shot == previous
                && !ChangedArea(shot, s_desktop, kPanelHeight).isEmpty();
            previous = shot;
            if (!drawn && ++tries < 100)
                return;
            poll.stop();
            if (box)
                box->accept();
            else
                QApplication::closeAllWindows();
        });
        poll.start(100);
        QtToolkit toolkit;
        toolkit.showMessage({ prompt, MsgStyle::Plain, title });
        if (shot.isNull())
            return {};
        const QRect box = ChangedArea(shot, s_desktop, kPanelHeight);
        return { box, TitleInk(shot, box) };
    }

    static QImage s_desktop;
};

QImage WaylandTitle::s_desktop;

TEST_F(WaylandTitle, EveryBoxShowsItsWholeTitle)
{
    const struct {
        const char* prompt;
        const char* title; // empty: the program's name
    } cases[] = {
        { "", "" },
        { "bin: 34 value: 0.000000", "" },
        { "x", "INVALID FILE DETECTED!" },
    };
    const QString wide(120, u'w');
    for (const auto& c : cases) {
        const QString title = QString::fromUtf8(c.title);
        const Shown roomy = show(wide, title);
        const Shown shown = show(QString::fromUtf8(c.prompt), title);
        ASSERT_GT(roomy.box.width(), 600) << c.title;
        ASSERT_GE(roomy.ink.first, 0) << "no title drawn: " << c.title;
        const int width = roomy.ink.second - roomy.ink.first;
        EXPECT_NEAR(shown.ink.second - shown.ink.first, width, 1)
            << "title " << (title.isEmpty() ? "(the program's name)" : c.title) << ", box "
            << shown.box.width() << " wide";
    }
}

} // namespace
