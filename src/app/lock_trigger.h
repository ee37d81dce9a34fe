#pragma once
// When the program locks itself: at Ctrl+L in any of its windows, and after the idle time named in
// Corvanta.ini ([Security] LockAfterMinutes, 0 or missing: never) without a key press, click or move
// of the pointer.
#include <QObject>
#include <QTimer>

class LockTrigger : public QObject {
    Q_OBJECT
  public:
    // idleMinutes: 0 for never. Watches the input of the whole application.
    explicit LockTrigger(int idleMinutes, QObject* parent = nullptr);
    ~LockTrigger() override;

    // The minutes Corvanta.ini in folder names; 0 when none, or not a whole number above 0.
    static int idleMinutesIn(const QString& folder);

    // Counts the idle time from now (nothing when it is never).
    void restartIdleTime();
    QTimer& idleTimer() { return idle_; }

  signals:
    void lockRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTimer idle_;
};
