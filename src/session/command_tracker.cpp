#include "session/command_tracker.h"

void CommandTracker::afterCommands(std::function<void()> work) {
    waiting_.push_back(std::move(work));
    if (!busy() && !posted_) {
        posted_ = true;
        QMetaObject::invokeMethod(this, &CommandTracker::runWaiting, Qt::QueuedConnection);
    }
}

void CommandTracker::leave() {
    if (--depth_ == 0 && !waiting_.empty() && !posted_) {
        posted_ = true;
        QMetaObject::invokeMethod(this, &CommandTracker::runWaiting, Qt::QueuedConnection);
    }
}

void CommandTracker::runWaiting() {
    posted_ = false;
    // A message box inside a command runs the event loop: the work then waits for the command.
    if (busy() || waiting_.empty())
        return;
    auto work = std::move(waiting_.front());
    waiting_.pop_front();
    if (!waiting_.empty()) {
        posted_ = true;
        QMetaObject::invokeMethod(this, &CommandTracker::runWaiting, Qt::QueuedConnection);
    }
    work();
}
