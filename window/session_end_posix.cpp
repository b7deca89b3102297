#include "window/session_end.h"

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace {

// A signal handler may do next to nothing: it writes a byte into this pipe,
// which the event loop reads. Process-wide, as signal dispositions are.
std::array<int, 2> endPipe { -1, -1 };
bool asked = false;

constexpr std::array kEndSignals { SIGTERM, SIGINT, SIGHUP };

extern "C" void OnEndSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request.
    (void)!::write(endPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void KeepEndRequests()
{
    if (::pipe2(endPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = OnEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kEndSignals) {
        // Ignored by whoever started the program (nohup, a shell's
        // background job): they meant it to outlive that signal.
        struct sigaction before { };
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void WhenAskedToEnd(std::function<void()> finish)
{
    if (endPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [finish = std::move(finish)] {
        char bytes[16];
        while (::read(endPipe[0], bytes, sizeof bytes) > 0) { }
        asked = true;
        finish();
        QCoreApplication::exit(0);
    });
}

bool AskedToEnd()
{
    return asked;
}

// An X11 session manager shows no reasons.
void ShowWhyTheSessionWaits(QWidget*, const QString&) { }

void StopShowingWhyTheSessionWaits(QWidget*) { }
