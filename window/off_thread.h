// Reading a file off the window's thread. A load or a save reads the whole
// file, which may be huge or lie on a slow share, so OffThread runs it on a
// thread of its own while the window goes on drawing itself. Meanwhile what
// the user does to the window (clicks, keys, shortcuts, drops) is held back,
// so that no second read starts and no slider moves. A read that outlasts
// half a second shows a progress box whose Cancel stops it; the close box and
// the window's close key stop it too, and close the window once it has ended.
//
// A read stops through the ReadStop handed to the work, which the readers
// below ask before each block (LineCaps::stop, runtime/line_reader.h); a save
// commits to it before it writes, so a save that has begun writing always
// finishes, and the progress box's Cancel is disabled from then on. No call
// here ever waits for a read it has not asked to stop.
#pragma once

#include <functional>
#include <optional>

#include <QKeySequence>
#include <QString>

#include "runtime/read_stop.h"

class QThread;
class QWidget;

// What a read came to: its outcome, or nothing when it was stopped before
// it ended; cancelled when a stop was asked for, even if the work had ended
// by then.
template <typename Outcome> struct OffThreadResult {
    std::optional<Outcome> outcome;
    bool cancelled = false;
};

class OffThread {
public:
    // How long a read may take before the progress box shows.
    static constexpr int kProgressAfterMs = 500;

    // Reads for window, whose close key (the Exit item's) ends a read and then
    // closes the window, like its close box. Each read keeps pace, when given
    // (runtime/read_stop.h), which must outlive this.
    OffThread(QWidget* window, QKeySequence closeKey, const ReadPace* pace = nullptr);
    OffThread(const OffThread&) = delete;
    OffThread& operator=(const OffThread&) = delete;

    // Runs work(stop) on a thread of its own and returns once it has ended,
    // under the busy cursor; label is what the progress box says. A failure
    // of the work other than ReadCancelled is thrown here, on the window's
    // thread.
    template <typename Work>
    auto run(const QString& label, Work work) -> OffThreadResult<decltype(work(nullptr))>
    {
        OffThreadResult<decltype(work(nullptr))> result;
        result.cancelled
            = !runWork(label, [&](const ReadStop* stop) { result.outcome = work(stop); });
        return result;
    }

    // Whether a read is under way.
    bool running() const { return m_thread != nullptr; }

    // Stops the read under way, if any, and waits for it to end: for the
    // program's end, when nothing may be left running.
    void finish();

private:
    // False when a stop was asked for.
    bool runWork(const QString& label, const std::function<void(const ReadStop*)>& work);
    void askToClose();

    QWidget* m_window;
    QKeySequence m_closeKey;
    const ReadPace* m_pace;
    // Of the read under way.
    ReadStop* m_stop = nullptr;
    QThread* m_thread = nullptr;
    bool m_closeAsked = false;
};
