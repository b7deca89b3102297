#include "window/session_end.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

namespace {

// The session's end reaches the application as a Quit event: from Qt's
// answer to Windows' WM_ENDSESSION, after which Windows ends the program,
// and from an X11 session manager's "die". Qt then closes every window,
// which must ask nothing by then.
class QuitWatch : public QObject {
public:
    QuitWatch(QObject* parent, std::function<void()> finish)
        : QObject(parent)
        , m_finish(std::move(finish))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            m_finish();
        return false;
    }

private:
    std::function<void()> m_finish;
};

} // namespace

void WhenTheSessionEnds(SessionEnd end)
{
    new QuitWatch(end.window, end.finish);
    // Direct, as Qt asks: the answer is read once the signal returns.
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, end.window,
        [end](QSessionManager& manager) {
            // Interaction is asked for only where there is something to ask.
            if (!end.hasChanges() || !manager.allowsInteraction())
                return;
            ShowWhyTheSessionWaits(end.window, end.reason());
            const bool mayEnd = end.mayEnd();
            StopShowingWhyTheSessionWaits(end.window);
            if (!mayEnd)
                manager.cancel();
        },
        Qt::DirectConnection);
}
