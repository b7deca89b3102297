// OffThread on a window of its own, with work that runs until it is stopped:
// what each way of ending a read leaves, whatever the machine's speed.
#include "window/off_thread.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "runtime/read_stop.h"
#include "window/test_dialogs.h"

namespace {

using namespace std::chrono_literals;

const QKeySequence kCloseKey(Qt::CTRL | Qt::Key_Q);

// Work that reads until it is stopped, as a reader does between blocks. A
// stop that does not come within the longest wait fails the test, rather
// than holding it up for ever.
int UntilStopped(const ReadStop* stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongestWaitMs);
    while (!stop->requested()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "the work was never stopped";
            return 0;
        }
        std::this_thread::sleep_for(1ms);
    }
    throw ReadCancelled();
}

// Watches for the progress box of window, once, and hands it to act.
class BoxWatch : public QObject {
public:
    BoxWatch(QWidget& window, std::function<void(QProgressDialog*)> act)
        : QObject(&window)
        , m_act(std::move(act))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* progress = qobject_cast<QProgressDialog*>(watched);
        if (progress && event->type() == QEvent::Show) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this, progress] {
                m_act(progress);
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void(QProgressDialog*)> m_act;
};

class OffThreadTest : public ::testing::Test {
protected:
    OffThreadTest()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_button);
        QObject::connect(m_button, &QPushButton::clicked, [this] { ++m_clicks; });
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window, kLongestWaitMs));
    }
    ~OffThreadTest() override { QApplication::setQuitOnLastWindowClosed(true); }

    // Calls act with the progress box once it shows, from the event loop's
    // next turn after the box's Show event: a posted call, which no timer of
    // the window system can hold back.
    static void whenTheBoxShows(QWidget& window, std::function<void(QProgressDialog*)> act)
    {
        new BoxWatch(window, std::move(act));
    }

    QWidget m_window;
    QPushButton* m_button = new QPushButton(QStringLiteral("Open"));
    int m_clicks = 0;
    OffThread m_reads { &m_window, kCloseKey };
};

TEST_F(OffThreadTest, FinishedWorkGivesItsOutcome)
{
    const auto result = m_reads.run(QStringLiteral("Reading"), [](const ReadStop*) { return 7; });
    EXPECT_EQ(result.outcome, 7);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(m_reads.running());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_window.findChild<QProgressDialog*>(), nullptr);
}

// Cancel stops the work; what the user does to the window meanwhile is held
// back, and the box's own button is not.
TEST_F(OffThreadTest, CancelStopsTheWorkAndInputIsHeld)
{
    whenTheBoxShows(m_window, [this](QProgressDialog* progress) {
        QTest::mouseClick(m_button, Qt::LeftButton);
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    const auto result = m_reads.run(QStringLiteral("Reading"), UntilStopped);
    EXPECT_EQ(result.outcome, std::nullopt);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(m_clicks, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    QTest::mouseClick(m_button, Qt::LeftButton);
    EXPECT_EQ(m_clicks, 1);
}

// Once the work has committed (a save that has begun to write), the box's
// Cancel is disabled, and neither it nor the close key stops the work: it
// gives its outcome, and the window closes after it.
TEST_F(OffThreadTest, WorkThatHasCommittedRunsToItsEnd)
{
    std::atomic<bool> release = false;
    bool cancelDisabled = false;
    whenTheBoxShows(m_window, [&](QProgressDialog* progress) {
        auto* cancel = progress->findChild<QPushButton*>();
        cancelDisabled = WaitFor([&] { return !cancel->isEnabled(); });
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::keyClick(m_button, Qt::Key_Q, Qt::ControlModifier);
        release = true;
    });
    const auto result = m_reads.run(QStringLiteral("Saving"), [&](const ReadStop* stop) {
        stop->commit();
        while (!release)
            std::this_thread::sleep_for(1ms);
        return 7;
    });
    EXPECT_TRUE(cancelDisabled) << "Cancel stayed enabled once the work had committed";
    EXPECT_EQ(result.outcome, 7);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(WaitFor([&] { return !m_window.isVisible(); })) << "the close key was lost";
}

// The close box and the close key stop the work, and the window closes once
// the caller has had the result.
TEST_F(OffThreadTest, CloseStopsTheWorkThenClosesTheWindow)
{
    for (const bool byKey : { false, true }) {
        SCOPED_TRACE(byKey ? "the close key" : "the close box");
        m_window.show();
        QTimer::singleShot(50, Qt::PreciseTimer, [&] {
            if (byKey)
                QTest::keyClick(m_button, Qt::Key_Q, Qt::ControlModifier);
            else
                m_window.close();
        });
        const auto result = m_reads.run(QStringLiteral("Reading"), UntilStopped);
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(m_window.isVisible());
        EXPECT_TRUE(WaitFor([&] { return !m_window.isVisible(); }));
    }
}

// A failure of the work is thrown on the window's thread, after the work's
// own thread has ended.
TEST_F(OffThreadTest, AFailureComesBackToTheCaller)
{
    try {
        m_reads.run(QStringLiteral("Reading"),
            [](const ReadStop*) -> int { throw RuntimeError(Err::DiskFull); });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), Err::DiskFull);
    }
    EXPECT_FALSE(m_reads.running());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The program's end: finish stops the work and returns only once it has
// ended; an event loop that ends under the work stops it too rather than
// waiting for it.
TEST_F(OffThreadTest, TheProgramsEndStopsTheWork)
{
    for (const bool finishFirst : { true, false }) {
        SCOPED_TRACE(finishFirst ? "finish, then the loop ends" : "the loop ends");
        std::atomic<bool> ended = false;
        bool cancelled = false;
        QTimer::singleShot(0, [&] {
            cancelled = m_reads
                            .run(QStringLiteral("Reading"),
                                [&](const ReadStop* stop) {
                                    try {
                                        return UntilStopped(stop);
                                    } catch (...) {
                                        ended = true;
                                        throw;
                                    }
                                })
                            .cancelled;
        });
        QTimer::singleShot(50, Qt::PreciseTimer, [&] {
            if (finishFirst) {
                m_reads.finish();
                EXPECT_TRUE(ended);
            }
            QApplication::exit(0);
        });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(ended);
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(m_reads.running());
    }
}

} // namespace
