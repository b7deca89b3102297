#include "window/off_thread.h"

#include <exception>
#include <memory>
#include <utility>

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "runtime/read_stop.h"
#include "window/toolkit.h"

namespace {

// Holds back what the user does to window while a read runs, so that it
// cannot start a second one or move a slider; the window still repaints.
// The close box, and the close key in any window of the program, ask for
// the window to close instead.
class InputHeld : public QObject {
public:
    InputHeld(QWidget* window, QKeySequence closeKey, std::function<void()> onClose)
        : m_window(window)
        , m_closeKey(std::move(closeKey))
        , m_onClose(std::move(onClose))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHeld() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputHeld(const InputHeld&) = delete;
    InputHeld& operator=(const InputHeld&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !isInput(event->type()))
            return false;
        if (isCloseKey(event)) {
            // Accepted, a shortcut override keeps the key from any shortcut;
            // the press that follows is the request.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_onClose();
            return true;
        }
        if (widget->window() != m_window)
            return false;
        if (event->type() == QEvent::Close)
            m_onClose();
        // An ignored close keeps the window open until the read has ended.
        event->setAccepted(event->type() == QEvent::ShortcutOverride);
        return true;
    }

private:
    bool isCloseKey(const QEvent* event) const
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        return QKeySequence(key->keyCombination()) == m_closeKey;
    }

    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

    QWidget* m_window;
    QKeySequence m_closeKey;
    std::function<void()> m_onClose;
};

// The busy cursor with an arrow beside it, while it lives: Cancel can be
// pressed.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

OffThread::OffThread(QWidget* window, QKeySequence closeKey, const ReadPace* pace)
    : m_window(window)
    , m_closeKey(std::move(closeKey))
    , m_pace(pace)
{
}

bool OffThread::runWork(const QString& label, const std::function<void(const ReadStop*)>& work)
{
    ReadStop stop(m_pace);
    std::exception_ptr failure;
    m_closeAsked = false;
    const InputHeld held(m_window, m_closeKey, [this] { askToClose(); });
    const BusyCursor busy;

    // Made only for a read that outlasts kProgressAfterMs, as most take a
    // millisecond. Not modal: the input held covers the window, and a modal
    // box would keep the window's close box from being heard.
    // Their timers are precise ones, which a Windows Qt gives the system's
    // multimedia timer, whose calls come as posted events: a window system
    // timer (WM_TIMER) can be held back for good, on a loaded machine, by
    // the posted events of another fast timer (the progress bar's busy
    // animation is one).
    std::unique_ptr<QProgressDialog> progress;
    bool windowHadTheKeys = false;
    // Once a save has begun to write, Cancel could no longer keep the file
    // as it was: it is disabled.
    QTimer watchCommit;
    watchCommit.setTimerType(Qt::PreciseTimer);
    const auto disableCancelOnceCommitted = [&] {
        if (!stop.committed())
            return;
        watchCommit.stop();
        if (auto* cancel = progress->findChild<QPushButton*>())
            cancel->setEnabled(false);
    };
    QObject::connect(&watchCommit, &QTimer::timeout, disableCancelOnceCommitted);
    QTimer showProgress;
    showProgress.setSingleShot(true);
    showProgress.setTimerType(Qt::PreciseTimer);
    QObject::connect(&showProgress, &QTimer::timeout, [&] {
        progress
            = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 0, m_window);
        progress->setObjectName(QStringLiteral("Progress"));
        progress->setWindowTitle(QString::fromLatin1(kApplicationTitle));
        progress->setWindowModality(Qt::NonModal);
        progress->setMinimumDuration(0);
        QObject::connect(progress.get(), &QProgressDialog::canceled, [&stop] { stop.request(); });
        windowHadTheKeys = m_window->isActiveWindow();
        progress->show();
        watchCommit.start(50);
        disableCancelOnceCommitted();
    });

    QEventLoop loop;
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(&stop);
        } catch (const ReadCancelled&) {
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    m_stop = &stop;
    m_thread = thread.get();
    thread->start();
    showProgress.start(kProgressAfterMs);
    loop.exec();
    // The loop also ends when the program is asked to end; the read is then
    // stopped before it is waited for.
    if (!thread->isFinished())
        stop.request();
    thread->wait();
    m_stop = nullptr;
    m_thread = nullptr;
    // The progress box took the keys when it showed; the window gets them
    // back, which not every window system does by itself. Asked for after
    // the box has gone, also where the box's own taking of the keys is
    // still to come: the window's comes after it.
    if (progress) {
        const bool giveBack = windowHadTheKeys || progress->isActiveWindow();
        progress.reset();
        if (giveBack)
            m_window->activateWindow();
    }

    // Once the caller has dealt with the outcome.
    if (m_closeAsked)
        QMetaObject::invokeMethod(m_window, &QWidget::close, Qt::QueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    return !stop.requested();
}

void OffThread::askToClose()
{
    m_closeAsked = true;
    if (m_stop)
        m_stop->request();
}

void OffThread::finish()
{
    if (!m_thread)
        return;
    m_stop->request();
    m_thread->wait();
}
