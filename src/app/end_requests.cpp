#include "end_requests.h"

#include "session/logging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's write end, for the handler: a handler can reach nothing but a global.
std::atomic<int> writeEnd{-1};

extern "C" void onEndSignal(int signal) {
    // Only what is safe inside a handler: write one byte, and keep errno for the code interrupted.
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    if (const int fd = writeEnd.load(); fd >= 0) (void)!::write(fd, &number, 1);
    errno = savedErrno;
}

QString signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace

EndRequests::EndRequests(QObject* parent) : QObject(parent) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApp) << "cannot listen for the end of the session:" << std::strerror(errno);
        return;
    }
    if (int none = -1; !writeEnd.compare_exchange_strong(none, fds[1])) {
        qCWarning(lcApp) << "the end of the session is listened for already";
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    readEnd_ = fds[0];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndRequests::readPipe);

    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Calls the handler interrupts go on where they were.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        taken_[i] = ::sigaction(kSignals[i], nullptr, &previous_[i]) == 0 &&
                    // A signal ignored by whoever started the program (nohup) stays ignored.
                    previous_[i].sa_handler != SIG_IGN && ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

EndRequests::~EndRequests() {
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (taken_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
    if (readEnd_ < 0) return;
    ::close(writeEnd.exchange(-1));
    ::close(readEnd_);
}

void EndRequests::readPipe() {
    unsigned char numbers[16];
    ssize_t n;
    while ((n = ::read(readEnd_, numbers, sizeof numbers)) > 0 || (n < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < n; ++i)
            emit endRequested(signalName(numbers[i]));
    }
}

bool EndRequests::eventFilter(QObject* watched, QEvent* event) {
    // The session manager's Quit: ended here as any other request, never by closing windows one by
    // one, which a window that waits (the compaction, a box) would refuse.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        emit endRequested(QStringLiteral("the session manager"));
        return true;
    }
    return QObject::eventFilter(watched, event);
}
