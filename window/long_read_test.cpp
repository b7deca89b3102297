// A long read through the real window: a 2 GiB sparse character file (a
// valid head, then a hole) takes a second or so to read from the cache. The
// window must repaint throughout, take no input, offer Cancel after half a
// second, and a Cancel must end the read at once and change nothing.
#include "window/form1.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <string>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "charfile/test_files.h"
#include "runtime/line_reader.h"
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/test_dialogs.h"
#include "window/test_toolkit.h"

namespace fs = std::filesystem;
using CharFile::Levels;
using namespace CharFileTest;

namespace {

constexpr std::uintmax_t kLongFileBytes = std::uintmax_t { 2 } << 30;
// For the tests of Cancel, a read that outlasts the progress dialog's half a
// second in any build and on any load: a fast build reads even 2 GiB never
// read before in less (0.66 s for the whole test, seen under Wine).
constexpr std::uintmax_t kCancelledFileBytes = std::uintmax_t { 16 } << 30;
constexpr Levels kMoved { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

// kKyleLevels in the game's layout, then a hole up to kLongFileBytes. Until
// it has been read once, its pages are not in the cache, and a read takes
// several times as long (about 2.7 s here, against 0.3 s for the system's
// own reads from the cache).
void WriteLongFile(const fs::path& file, std::uintmax_t size = kLongFileBytes)
{
    WriteBytes(file, Lines(CharacterLines(kKyleLevels), "\r\n"));
    fs::resize_file(file, size);
}

// Reads file once, so that the next read measures the cache and not the
// making of its pages.
void Warm(const fs::path& file)
{
    LineReader warm(file);
    warm.skip(std::numeric_limits<std::int64_t>::max());
}

// The first size bytes of file, without reading the rest.
std::string ReadHead(const fs::path& file, std::size_t size)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Watches the window while a read runs, from a 20 ms timer on the window's
// thread: the largest gap between its ticks (a tick late by much means the
// window's thread was busy), the paints the window made when asked, and when
// the progress dialog first showed, which onShown then answers.
class ReadWatch : public QObject {
public:
    ReadWatch(Form1& form, std::function<void(QProgressDialog*)> onShown = {})
        : m_form(form)
        , m_onShown(std::move(onShown))
    {
        m_form.centralWidget()->installEventFilter(this);
        m_tick.setInterval(20);
        connect(&m_tick, &QTimer::timeout, this, &ReadWatch::tick);
        m_clock.start();
        m_tick.start();
    }

    // Ends the watch; the time since the last tick counts as a gap too.
    void finish()
    {
        m_tick.stop();
        m_ended = m_clock.elapsed();
        m_gap = std::max(m_gap, m_ended - m_last);
    }

    qint64 largestGap() const { return m_gap; }
    qint64 shownAt() const { return m_shownAt; }
    qint64 ended() const { return m_ended; }
    int paints() const { return m_paints; }
    // Set by onShown to when it acted.
    qint64 actedAt = -1;
    qint64 now() const { return m_clock.elapsed(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_gap = std::max(m_gap, now - m_last);
        m_last = now;
        m_form.centralWidget()->update();
        auto* progress = m_form.findChild<QProgressDialog*>(QStringLiteral("Progress"));
        if (m_shownAt < 0 && progress && progress->isVisible()) {
            m_shownAt = now;
            if (m_onShown)
                m_onShown(progress);
        }
    }

    Form1& m_form;
    std::function<void(QProgressDialog*)> m_onShown;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_gap = 0;
    qint64 m_shownAt = -1;
    qint64 m_ended = -1;
    int m_paints = 0;
};

class LongReadTest : public ::testing::Test {
protected:
    LongReadTest()
    {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void open(const fs::path& file)
    {
        toolkit.replies.push_back(FromPath(file));
        QTest::mouseClick(form.command1(), Qt::LeftButton);
    }

    Levels sliders() const
    {
        Levels levels {};
        for (int row = 1; row <= 15; ++row)
            levels[row - 1] = form.force(row)->value();
        return levels;
    }

    // Presses Cancel on the progress dialog as a user would.
    std::function<void(QProgressDialog*)> pressCancel(ReadWatch*& watch)
    {
        return [&watch](QProgressDialog* progress) {
            auto* cancel = progress->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            watch->actedAt = watch->now();
            QTest::mouseClick(cancel, Qt::LeftButton);
        };
    }

    static void Report(const char* what, const ReadWatch& watch)
    {
        std::cout << what << ": " << watch.ended() << " ms, progress dialog at " << watch.shownAt()
                  << " ms, largest gap " << watch.largestGap() << " ms, " << watch.paints()
                  << " paints";
        if (watch.actedAt >= 0)
            std::cout << ", ended " << watch.ended() - watch.actedAt << " ms after Cancel";
        std::cout << '\n';
    }

    ScriptedToolkit toolkit;
    Form1 form { toolkit,
        DesktopServices {
            [] { return Desktop::GameLocation {}; }, [](const auto&, auto*, const auto&) {} } };
    TempFolder folder;
    fs::path longFile = folder / "long.mpc";
};

// Without Cancel the load answers within 2 s, the window repainting all the
// while; what the user does to the window meanwhile (a click on Open, a key
// on a slider, a drop) is held back, so no second load starts.
TEST_F(LongReadTest, LoadAnswersWhileTheWindowRepaints)
{
    WriteLongFile(longFile);
    Warm(longFile);
    const fs::path other = WriteBytes(folder / "other.mpc", Fixture("kyle-lf.mpc"));
    QMimeData drop;
    drop.setUrls({ QUrl::fromLocalFile(FromPath(other)) });
    int tries = 0;
    QTimer meddle;
    meddle.setInterval(50);
    QObject::connect(&meddle, &QTimer::timeout, [&] {
        ++tries;
        QTest::mouseClick(form.command1(), Qt::LeftButton);
        QTest::keyClick(form.force(1), Qt::Key_Right);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &drop, Qt::LeftButton, {});
        QApplication::sendEvent(&form, &enter);
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &drop, Qt::LeftButton, {});
        QApplication::sendEvent(&form, &dropped);
    });

    ReadWatch watching(form);
    meddle.start();
    open(longFile);
    watching.finish();
    meddle.stop();
    Report("load", watching);

    EXPECT_LE(watching.ended(), 2000);
    EXPECT_LT(watching.largestGap(), 200);
    EXPECT_GE(watching.paints(), 10);
    // Shown after half a second, and not much later; a faster build reads
    // the file in less and shows nothing.
    if (watching.ended() > 600) {
        EXPECT_GE(watching.shownAt(), 450);
        EXPECT_LE(watching.shownAt(), 700);
    } else if (watching.ended() < 450) {
        EXPECT_EQ(watching.shownAt(), -1);
    }
    EXPECT_GE(tries, 3);
    EXPECT_EQ(toolkit.opens.size(), 1u);
    EXPECT_EQ(sliders(), kKyleLevels);
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_EQ(toolkit.boxes[0].prompt, QStringLiteral("bin: 34 value: 0.000000\r\n"));
    EXPECT_TRUE(form.command2()->isEnabled());
    EXPECT_EQ(form.currentFile(), FromPath(longFile));
    EXPECT_EQ(form.findChild<QProgressDialog*>(), nullptr);
}

// Cancel ends the read within 100 ms and leaves the window as it was, before
// any file was loaded and after one was. The file is read from outside the
// cache, so that the read outlasts half a second in any build.
TEST_F(LongReadTest, CancelEndsTheLoadAndChangesNothing)
{
    for (const bool loadedFirst : { false, true }) {
        SCOPED_TRACE(loadedFirst ? "after a load" : "first file");
        // A file of its own each time: the first one's pages are in the cache.
        const fs::path longFile = folder / (loadedFirst ? "long-2.mpc" : "long-1.mpc");
        WriteLongFile(longFile, kCancelledFileBytes);
        fs::path first;
        if (loadedFirst) {
            first = WriteBytes(folder / "first.mpc", Fixture("kyle-crlf.mpc"));
            open(first);
            for (int row = 1; row <= 15; ++row)
                form.force(row)->setValue(kMoved[row - 1]);
        }
        const Levels before = sliders();
        const QString dir = form.Dir;
        toolkit.boxes.clear();

        ReadWatch* watch = nullptr;
        ReadWatch watching(form, pressCancel(watch));
        watch = &watching;
        open(longFile);
        watching.finish();
        Report("cancelled load", watching);

        ASSERT_GE(watching.actedAt, 0) << "the progress dialog never showed";
        EXPECT_GE(watching.shownAt(), 450);
        EXPECT_LT(watching.ended() - watching.actedAt, 100);
        EXPECT_LT(watching.largestGap(), 200);
        EXPECT_TRUE(toolkit.boxes.empty());
        EXPECT_EQ(sliders(), before);
        EXPECT_EQ(form.command2()->isEnabled(), loadedFirst);
        EXPECT_EQ(form.currentFile(), loadedFirst ? FromPath(first) : QString());
        EXPECT_EQ(form.Dir, dir);
    }
}

// A save reads the file before it writes: a Cancel during that read leaves
// the file as it was. The next save, not cancelled, writes it.
TEST_F(LongReadTest, CancelledSaveLeavesTheFile)
{
    const fs::path file = WriteBytes(folder / "kyle.mpc", Fixture("kyle-crlf.mpc"));
    open(file);
    form.force(1)->setValue(2);
    toolkit.boxes.clear();
    // The file has grown long since it was loaded; it is read from outside
    // the cache, as above.
    WriteLongFile(file, kCancelledFileBytes);
    const std::string head = Lines(CharacterLines(kKyleLevels), "\r\n");
    const QString savefile = form.savefile()->text();

    ReadWatch* watch = nullptr;
    ReadWatch watching(form, pressCancel(watch));
    watch = &watching;
    QTest::mouseClick(form.command2(), Qt::LeftButton);
    watching.finish();
    Report("cancelled save", watching);

    ASSERT_GE(watching.actedAt, 0) << "the progress dialog never showed";
    EXPECT_LT(watching.ended() - watching.actedAt, 100);
    EXPECT_LT(watching.largestGap(), 200);
    EXPECT_TRUE(toolkit.boxes.empty());
    EXPECT_EQ(fs::file_size(file), kCancelledFileBytes);
    EXPECT_EQ(ReadHead(file, head.size() + 1), head + '\0');
    EXPECT_EQ(form.savefile()->text(), savefile);
    EXPECT_TRUE(form.command2()->isEnabled());

    // Not cancelled, a save reads the file whole and writes it; 2 GiB of it
    // are enough to show the window going on meanwhile.
    fs::resize_file(file, kLongFileBytes);
    ReadWatch saving(form);
    QTest::mouseClick(form.command2(), Qt::LeftButton);
    saving.finish();
    Report("save", saving);
    EXPECT_LT(saving.largestGap(), 200);
    Levels expected = kKyleLevels;
    expected[0] = 2;
    EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, expected));
    EXPECT_TRUE(toolkit.boxes.empty());
}

} // namespace
