/*
 * Waits for the decoding process's socket. On the main thread of a QGuiApplication it pumps the
 * event loop between short polls so windows keep repainting. An application-wide filter meanwhile
 * swallows input and records Escape, which turns the wait into Cancelled. On any other thread it
 * simply polls once for the whole slice.
 */
#include "imaging/decode_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>

#include <poll.h>

namespace imaging {

namespace {

// True only when the application is a QGuiApplication and the caller runs on its thread; a
// core-only application has no windows to keep painting.
bool onTheWindowsThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

// poll on a single descriptor; a zero return means the timeout passed with nothing to read.
bool readable(int fd, std::chrono::milliseconds timeout) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, int(timeout.count())) != 0;
}

} // namespace

// Takes every input event of the program while installed; Escape is remembered.
class DecodeWait::InputFilter : public QObject {
  public:
    // Installed on the application object, so it sees events meant for every object; the
    // destructor removes it, and input flows again once the DecodeWait ends.
    InputFilter() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputFilter() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool escaped() const { return escaped_; }

  protected:
    // Returning true swallows the event. Close and drag-and-drop events are not input events, so
    // they are listed on their own. Escape is recorded before its key press is dropped.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Close:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escaped_ = true;
            return true;
        default:
            return event->isInputEvent();
        }
    }

  private:
    bool escaped_ = false;
};

DecodeWait::DecodeWait() {
    if (onTheWindowsThread()) filter_ = std::make_unique<InputFilter>();
}

DecodeWait::~DecodeWait() = default;

DecodeWait::Result DecodeWait::forReadable(int fd, std::chrono::milliseconds slice) {
    // Without a filter there are no windows to serve, so one poll covers the whole slice.
    if (!filter_) return readable(fd, slice) ? Result::Ready : Result::TimeUp;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // left counts down from slice, and each poll waits between 0 and kInterval. With slice
        // equal to kInterval (15 ms), as awaitAnswer uses it, the loop polls once, processes
        // events once and then returns TimeUp.
        const auto left = slice - std::chrono::milliseconds(waited.elapsed());
        if (readable(fd, std::clamp(left, std::chrono::milliseconds(0), kInterval))) return Result::Ready;
        // Events are handled only between polls, so Escape is noticed at most about kInterval
        // after it is pressed.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (filter_->escaped()) return Result::Cancelled;
        if (left <= kInterval) return Result::TimeUp;
    }
}

DecodeWait::Result DecodeWait::pause() {
    if (!filter_) return Result::TimeUp;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return filter_->escaped() ? Result::Cancelled : Result::TimeUp;
}

} // namespace imaging
