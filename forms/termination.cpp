#include "forms/termination.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t terminating = 0;

void onTerminate(int)
{
    if (terminating) {
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
        return;
    }
    terminating = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

std::function<void()>& closer()
{
    static std::function<void()> close;
    return close;
}

QElapsedTimer& sinceSignal()
{
    static QElapsedTimer since;
    return since;
}

// A window that refuses to close for this long is not waited for: every event loop ends, and the
// program goes on from where each of them was started, its destructors closing the database.
constexpr qint64 RefusalMs = 5000;

// Each modal window is closed as its close box would close it (a window waiting for the database
// cancels that first, and closes when it has ended). Its own loop returns only once it is done and
// this turn of the event loop is over, so each is closed from a turn of its own.
void endWindows()
{
    if (sinceSignal().elapsed() > RefusalMs) {
        QCoreApplication::exit(0);
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        QTimer::singleShot(10, qApp, endWindows);
        return;
    }
    if (closer())
        closer()();
    else
        QCoreApplication::quit();
}

} // namespace

bool isTerminating()
{
    return terminating != 0;
}

void takeTerminateSignal()
{
    if (signalPipe[1] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

void endOnTerminate(std::function<void()> close)
{
    closer() = std::move(close);
    if (signalPipe[0] < 0) {
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char byte = 0;
            while (::read(signalPipe[0], &byte, 1) > 0) {
            }
            sinceSignal().start();
            endWindows();
        });
    }
    takeTerminateSignal();
}

} // namespace ui
