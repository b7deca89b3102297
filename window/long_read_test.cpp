// Long reads through the real window, timed. A read is made long on any
// machine by the pace the window's reads keep (runtime/read_stop.h), which
// holds each 64 KiB block back a few milliseconds: 256 blocks take over a
// second however fast the machine.
// While a read runs the window must repaint, take no input, show the
// progress box once the read outlasts half a second, and end the read
// within 100 ms of a Cancel, a close or the program's end. A bound that a
// read too short cannot meet is not checked for it.
#include "window/form1.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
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
#include "runtime/read_stop.h"
#include "runtime/test_support.h"
#include "runtime/text.h"
#include "window/off_thread.h"
#include "window/test_dialogs.h"
#include "window/test_toolkit.h"

namespace fs = std::filesystem;
using CharFile::Levels;
using namespace CharFileTest;
using namespace std::chrono_literals;

namespace {

// kKyleLevels in the game's layout, then a hole: 256 blocks in all.
constexpr std::uintmax_t kLongFileBytes = 256 * LineReader::kBlockSize;
constexpr auto kBlockDelay = 4ms;
constexpr Levels kMoved { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

// The bounds a user sees, in milliseconds.
constexpr qint64 kLongestUnpainted = 200;
constexpr qint64 kCancelWithin = 100;
// The progress box shows after half a second, give or take one late turn of
// the event loop (which kLongestUnpainted bounds) and its own making.
constexpr qint64 kProgressEarliest = OffThread::kProgressAfterMs - 50;
constexpr qint64 kProgressLatest = OffThread::kProgressAfterMs + 300;

void WriteLongFile(const fs::path& file)
{
    WriteBytes(file, Lines(CharacterLines(kKyleLevels), "\r\n"));
    fs::resize_file(file, kLongFileBytes);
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

// The pace of the window's reads: each block held back kBlockDelay while
// slowed, as a file on a slow share comes.
class BlockPace : public ReadPace {
public:
    void beforeBlock() const override
    {
        if (m_slow)
            std::this_thread::sleep_for(kBlockDelay);
    }
    void setSlow(bool slow) { m_slow = slow; }

private:
    std::atomic<bool> m_slow = false;
};

// Slows the window's reads while it lives.
class SlowReads {
public:
    explicit SlowReads(BlockPace& pace)
        : m_pace(pace)
    {
        m_pace.setSlow(true);
    }
    ~SlowReads() { m_pace.setSlow(false); }
    SlowReads(const SlowReads&) = delete;
    SlowReads& operator=(const SlowReads&) = delete;

private:
    BlockPace& m_pace;
};

// Watches the window while a read runs: a 20 ms timer on the window's thread
// asks it to repaint, and the longest time between two turns of the loop or
// two paints while the read runs (the busy cursor is up) is what the user saw
// stand still. Also when the progress box first showed, which onShown then
// answers. Times count from the watch's start, just before the read's.
class ReadWatch : public QObject {
public:
    explicit ReadWatch(Form1& form, std::function<void(QProgressDialog*)> onShown = {})
        : m_form(form)
        , m_onShown(std::move(onShown))
    {
        m_form.centralWidget()->installEventFilter(this);
        QCoreApplication::instance()->installEventFilter(this);
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(20);
        connect(&m_tick, &QTimer::timeout, this, &ReadWatch::tick);
        m_clock.start();
        m_tick.start();
    }
    ~ReadWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Ends the watch, once the read has ended.
    void finish()
    {
        m_tick.stop();
        m_ended = now();
        if (m_lastBusyTick >= 0)
            m_tickGap = std::max(m_tickGap, m_ended - m_lastBusyTick);
        if (m_lastPaint >= 0)
            m_paintGap = std::max(m_paintGap, m_ended - m_lastPaint);
    }

    qint64 now() const { return m_clock.elapsed(); }
    qint64 ended() const { return m_ended; }
    qint64 shownAt() const { return m_shownAt; }
    qint64 tickGap() const { return m_tickGap; }
    qint64 paintGap() const { return m_paintGap; }
    int paints() const { return m_paints; }
    // Set by whoever acts on the read (a Cancel, a close) to when it did.
    qint64 actedAt = -1;

    void report(const char* what) const
    {
        std::cout << what << ": " << m_ended << " ms, progress box at " << m_shownAt
                  << " ms, longest unpainted " << std::max(m_tickGap, m_paintGap) << " ms ("
                  << m_paints << " paints)";
        if (actedAt >= 0)
            std::cout << ", ended " << m_ended - actedAt << " ms after it was asked to";
        std::cout << '\n';
    }

    // The bounds that hold whatever the read's length.
    void expectTheWindowLived() const
    {
        EXPECT_LT(m_tickGap, kLongestUnpainted) << "the window's thread stood still";
        EXPECT_LT(m_paintGap, kLongestUnpainted) << "the window went unpainted";
        if (m_ended > kProgressLatest) {
            EXPECT_GE(m_shownAt, kProgressEarliest) << "the progress box came early";
            EXPECT_LE(m_shownAt, kProgressLatest) << "the progress box came late or never";
        } else if (m_ended < kProgressEarliest) {
            EXPECT_EQ(m_shownAt, -1) << "a short read showed the progress box";
        }
        if (actedAt >= 0) {
            EXPECT_LT(m_ended - actedAt, kCancelWithin) << "the read went on";
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_form.centralWidget() && event->type() == QEvent::Paint && busy()) {
            const qint64 at = now();
            if (m_lastPaint >= 0)
                m_paintGap = std::max(m_paintGap, at - m_lastPaint);
            m_lastPaint = at;
            ++m_paints;
        }
        if (event->type() == QEvent::Show && m_shownAt < 0
            && qobject_cast<QProgressDialog*>(watched)) {
            m_shownAt = now();
            if (m_onShown) {
                auto* progress = static_cast<QProgressDialog*>(watched);
                QTimer::singleShot(0, this, [this, progress] { m_onShown(progress); });
            }
        }
        return false;
    }

private:
    static bool busy() { return QApplication::overrideCursor() != nullptr; }

    void tick()
    {
        const qint64 at = now();
        if (!busy())
            return;
        if (m_lastBusyTick >= 0)
            m_tickGap = std::max(m_tickGap, at - m_lastBusyTick);
        m_lastBusyTick = at;
        m_form.centralWidget()->update();
    }

    Form1& m_form;
    std::function<void(QProgressDialog*)> m_onShown;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastBusyTick = -1;
    qint64 m_lastPaint = -1;
    qint64 m_tickGap = 0;
    qint64 m_paintGap = 0;
    qint64 m_shownAt = -1;
    qint64 m_ended = -1;
    int m_paints = 0;
};

class LongReadTest : public ::testing::Test {
protected:
    LongReadTest()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        m_form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_form, kLongestWaitMs));
        WriteLongFile(m_longFile);
    }
    ~LongReadTest() override { QApplication::setQuitOnLastWindowClosed(true); }

    // Opens file through the dialog; the question whether to save moved
    // sliders first, where it is asked, is answered Discard.
    void open(const fs::path& file)
    {
        if (m_form.isWindowModified())
            m_toolkit.answers.push_back(SaveAnswer::Discard);
        m_toolkit.replies.push_back(FromPath(file));
        QTest::mouseClick(m_form.command1(), Qt::LeftButton);
    }

    Levels sliders() const
    {
        Levels levels {};
        for (int row = 1; row <= 15; ++row)
            levels[row - 1] = m_form.force(row)->value();
        return levels;
    }

    // Loads kyle.mpc at full speed, moves every slider and clears the boxes.
    fs::path loadFirst()
    {
        const fs::path first = WriteBytes(m_folder / "first.mpc", Fixture("kyle-crlf.mpc"));
        open(first);
        for (int row = 1; row <= 15; ++row)
            m_form.force(row)->setValue(kMoved[row - 1]);
        m_toolkit.boxes.clear();
        return first;
    }

    ScriptedToolkit m_toolkit;
    BlockPace m_pace;
    Form1 m_form { m_toolkit,
        DesktopServices {
            [] { return Desktop::GameLocation {}; }, [](const auto&, auto*, const auto&) {} },
        &m_pace };
    TempFolder m_folder;
    fs::path m_longFile = m_folder / "long.mpc";
};

// What a user does to the window while a read runs, every 50 ms: a click on
// Open, a key on a slider, a drop. None of it may start a second read or
// move a slider.
class Meddling {
public:
    Meddling(Form1& form, const fs::path& other)
    {
        m_drop.setUrls({ QUrl::fromLocalFile(FromPath(other)) });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &form] {
            ++tries;
            QTest::mouseClick(form.command1(), Qt::LeftButton);
            QTest::keyClick(form.force(1), Qt::Key_Right);
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &m_drop, Qt::LeftButton, {});
            QApplication::sendEvent(&form, &enter);
            QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &m_drop, Qt::LeftButton, {});
            QApplication::sendEvent(&form, &dropped);
        });
        m_timer.start();
    }

    int tries = 0;

private:
    QMimeData m_drop;
    QTimer m_timer;
};

// A read slowed to over a second and one at full speed: the window repaints
// all the while, what the user does meanwhile is held back, and the progress
// box shows if and only if the read outlasts half a second.
TEST_F(LongReadTest, LoadAnswersWhileTheWindowRepaints)
{
    const fs::path other = WriteBytes(m_folder / "other.mpc", Fixture("kyle-lf.mpc"));
    for (const bool slow : { true, false }) {
        SCOPED_TRACE(slow ? "slowed" : "full speed");
        std::optional<SlowReads> slowed;
        if (slow)
            slowed.emplace(m_pace);
        m_toolkit.opens.clear();
        m_toolkit.boxes.clear();

        ReadWatch watching(m_form);
        Meddling meddling(m_form, other);
        open(m_longFile);
        watching.finish();
        watching.report(slow ? "slowed load" : "load at full speed");

        watching.expectTheWindowLived();
        if (watching.ended() > 200) {
            EXPECT_GE(meddling.tries, 1);
        }
        EXPECT_EQ(m_toolkit.opens.size(), 1u);
        EXPECT_EQ(sliders(), kKyleLevels);
        ASSERT_EQ(m_toolkit.boxes.size(), 1u);
        EXPECT_EQ(m_toolkit.boxes[0].prompt, QStringLiteral("bin: 34 value: 0.000000\r\n"));
        EXPECT_TRUE(m_form.command2()->isEnabled());
        EXPECT_EQ(m_form.currentFile(), FromPath(m_longFile));
        EXPECT_EQ(m_form.findChild<QProgressDialog*>(), nullptr);
    }
}

// Cancel ends the read within 100 ms and leaves the window as it was, before
// any file was loaded and after one was.
TEST_F(LongReadTest, CancelEndsTheLoadAndChangesNothing)
{
    for (const bool loadedFirst : { false, true }) {
        SCOPED_TRACE(loadedFirst ? "after a load" : "first file");
        const fs::path first = loadedFirst ? loadFirst() : fs::path();
        const Levels before = sliders();
        const QString dir = m_form.Dir;
        const SlowReads slowed(m_pace);

        ReadWatch* watch = nullptr;
        ReadWatch watching(m_form, [&](QProgressDialog* progress) {
            auto* cancel = progress->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
            watch->actedAt = watch->now();
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        watch = &watching;
        open(m_longFile);
        watching.finish();
        watching.report("cancelled load");

        ASSERT_GE(watching.actedAt, 0) << "the progress box never showed";
        watching.expectTheWindowLived();
        EXPECT_TRUE(m_toolkit.boxes.empty());
        EXPECT_EQ(sliders(), before);
        EXPECT_EQ(m_form.command2()->isEnabled(), loadedFirst);
        EXPECT_EQ(m_form.currentFile(), loadedFirst ? FromPath(first) : QString());
        EXPECT_EQ(m_form.Dir, dir);
    }
}

// A save reads the file before it writes: a Cancel during that read leaves
// the file as it was. The next save, not cancelled, writes it, the window
// going on meanwhile.
TEST_F(LongReadTest, CancelledSaveLeavesTheFile)
{
    const fs::path file = WriteBytes(m_folder / "kyle.mpc", Fixture("kyle-crlf.mpc"));
    open(file);
    m_form.force(1)->setValue(2);
    m_toolkit.boxes.clear();
    // The file has grown long since it was loaded.
    WriteLongFile(file);
    const std::string head = Lines(CharacterLines(kKyleLevels), "\r\n");
    const QString savefile = m_form.savefile()->text();
    const SlowReads slowed(m_pace);

    ReadWatch* watch = nullptr;
    ReadWatch watching(m_form, [&](QProgressDialog* progress) {
        watch->actedAt = watch->now();
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    watch = &watching;
    QTest::mouseClick(m_form.command2(), Qt::LeftButton);
    watching.finish();
    watching.report("cancelled save");

    ASSERT_GE(watching.actedAt, 0) << "the progress box never showed";
    watching.expectTheWindowLived();
    EXPECT_TRUE(m_toolkit.boxes.empty());
    EXPECT_EQ(fs::file_size(file), kLongFileBytes);
    EXPECT_EQ(ReadHead(file, head.size() + 1), head + '\0');
    EXPECT_EQ(m_form.savefile()->text(), savefile);
    EXPECT_TRUE(m_form.command2()->isEnabled());

    ReadWatch saving(m_form);
    QTest::mouseClick(m_form.command2(), Qt::LeftButton);
    saving.finish();
    saving.report("save");
    saving.expectTheWindowLived();
    Levels expected = kKyleLevels;
    expected[0] = 2;
    EXPECT_EQ(ReadBytes(file), SavedFile(kKyleHead, expected));
    EXPECT_TRUE(m_toolkit.boxes.empty());
}

// The close box and the Exit item's key, pressed in the window or in the
// progress box, end the read within 100 ms, change nothing, and then close
// the window.
TEST_F(LongReadTest, CloseEndsTheReadThenTheWindow)
{
    const struct {
        const char* what;
        bool waitForTheBox; // else at once
        std::function<void(Form1&, QProgressDialog*)> close;
    } cases[] = {
        { "the close box", false, [](Form1& form, QProgressDialog*) { form.close(); } },
        { "Ctrl+Q in the window", false,
            [](Form1& form, QProgressDialog*) {
                QTest::keyClick(form.force(3), Qt::Key_Q, Qt::ControlModifier);
            } },
        { "Ctrl+Q in the progress box", true,
            [](Form1&, QProgressDialog* progress) {
                QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form, kLongestWaitMs));
        const fs::path first = loadFirst();
        const SlowReads slowed(m_pace);

        ReadWatch* watch = nullptr;
        const auto act = [&](QProgressDialog* progress) {
            watch->actedAt = watch->now();
            c.close(m_form, progress);
        };
        ReadWatch watching(m_form, c.waitForTheBox ? std::function(act) : nullptr);
        watch = &watching;
        if (!c.waitForTheBox)
            QTimer::singleShot(100, Qt::PreciseTimer, [&] { act(nullptr); });
        open(m_longFile);
        watching.finish();
        watching.report(c.what);

        ASSERT_GE(watching.actedAt, 0) << "nothing asked the window to close";
        watching.expectTheWindowLived();
        EXPECT_EQ(sliders(), kMoved);
        EXPECT_EQ(m_form.currentFile(), FromPath(first));
        EXPECT_TRUE(m_toolkit.boxes.empty());
        EXPECT_TRUE(m_form.isVisible()) << "closed before the read had ended";
        // Then the close as ever: the moves are not saved, so it asks first.
        m_toolkit.questions.clear();
        m_toolkit.answers.push_back(SaveAnswer::Discard);
        EXPECT_TRUE(WaitFor([&] { return !m_form.isVisible(); }));
        EXPECT_EQ(m_toolkit.questions.size(), 1u);
    }
}

// The program asked to end while a read runs ends its event loop, with the
// read stopped first (what a signal does) or not: either way the read ends
// within 100 ms, and is never waited for to its end.
TEST_F(LongReadTest, TheProgramsEndStopsTheRead)
{
    for (const bool stoppedFirst : { true, false }) {
        SCOPED_TRACE(stoppedFirst ? "stopped, then the loop ended" : "the loop ended");
        const SlowReads slowed(m_pace);
        ReadWatch watching(m_form);
        qint64 returned = -1;
        QTimer::singleShot(0, [&] {
            open(m_longFile);
            returned = watching.now();
        });
        QTimer::singleShot(300, Qt::PreciseTimer, [&] {
            watching.actedAt = watching.now();
            if (stoppedFirst)
                m_form.endSession();
            QApplication::exit(0);
        });
        EXPECT_EQ(QApplication::exec(), 0);
        watching.finish();
        watching.report(stoppedFirst ? "stopped at the program's end" : "the program's end");
        ASSERT_GE(returned, 0);
        EXPECT_LT(returned - watching.actedAt, kCancelWithin);
        EXPECT_EQ(m_form.currentFile(), QString());
        EXPECT_TRUE(m_toolkit.boxes.empty());
    }
}

} // namespace

// Once the progress box of a long read has gone, the window has the keys
// again, whatever the window system does with them, also after a save and
// a load that follow each other: Ctrl+S saves what was moved.
TEST_F(LongReadTest, TheWindowHasTheKeysAgainAfterTheProgressBox)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kLongestWaitMs));
    const fs::path other = m_folder / "other.mpc";
    WriteLongFile(other);
    for (const bool saveFirst : { false, true }) {
        SCOPED_TRACE(saveFirst ? "a long save, then a long load" : "a long load");
        if (saveFirst) {
            WriteLongFile(m_longFile);
            open(m_longFile);
            m_form.force(2)->setValue(kMoved[1]);
            m_toolkit.answers.push_back(SaveAnswer::Save);
        }
        {
            const SlowReads slowed(m_pace);
            ReadWatch watching(m_form);
            m_toolkit.replies.push_back(FromPath(saveFirst ? other : m_longFile));
            QTest::mouseClick(m_form.command1(), Qt::LeftButton);
            watching.finish();
            ASSERT_GE(watching.shownAt(), 0) << "the progress box never showed";
        }
        ASSERT_EQ(m_form.currentFile(), FromPath(saveFirst ? other : m_longFile));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_form, kLongestWaitMs))
            << "the window did not get the keys back";
        m_form.force(1)->setValue(kMoved[0]);
        ASSERT_TRUE(m_form.isWindowModified());
        QTest::keyClick(&m_form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(WaitFor([&] { return !m_form.isWindowModified(); })) << "Ctrl+S saved nothing";
    }
}
