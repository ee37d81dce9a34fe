#pragma once
// Knows whether a command of the main window is running, so that what would pull the window or its
// record sets away (a close, a reload, the thumbnails, compaction) waits until the command returns.
#include <QObject>
#include <deque>
#include <functional>

class CommandTracker : public QObject {
    Q_OBJECT
public:
    bool busy() const { return depth_ > 0; }
    // Runs work from the event loop once no command is running; always later, never inside the
    // caller, so a window's own handler can ask for the window to go.
    void afterCommands(std::function<void()> work);

private:
    friend class CommandScope;
    void enter() { ++depth_; }
    void leave();
    void runWaiting();

    int depth_ = 0;
    std::deque<std::function<void()>> waiting_;
    bool posted_ = false;
};

// Marks a command as running for its lifetime; commands started inside it count as the same one.
class CommandScope {
public:
    explicit CommandScope(CommandTracker& tracker) : tracker_(tracker) { tracker_.enter(); }
    ~CommandScope() { tracker_.leave(); }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    CommandTracker& tracker_;
};
