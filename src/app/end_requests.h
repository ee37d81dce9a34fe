#pragma once
// The requests to end the program that come from outside its windows: SIGTERM (logging out, shutting
// down, kill), SIGHUP (the terminal closed), SIGINT (Ctrl+C) and the session manager's Quit. Each
// arrives as endRequested() from the event loop, so the program ends as when its window is closed. The
// signal handler itself only writes the signal's number into a pipe.
#include <QObject>
#include <QString>

#include <array>
#include <csignal>

class QSocketNotifier;

class EndRequests : public QObject {
    Q_OBJECT
  public:
    // Takes over the three signals (but one that was ignored when the program started, as under
    // nohup) and the application's Quit event; a process has one at a time.
    explicit EndRequests(QObject* parent = nullptr);
    // Gives the signals back to what they did before.
    ~EndRequests() override;
    EndRequests(const EndRequests&) = delete;
    EndRequests& operator=(const EndRequests&) = delete;

    // False when the pipe could not be set up (logged): the signals then end the process at once, as
    // they would without this.
    bool listening() const { return notifier_ != nullptr; }

    static constexpr std::array kSignals = {SIGTERM, SIGHUP, SIGINT};

  signals:
    // why: the signal's name, or the session manager.
    void endRequested(const QString& why);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void readPipe();

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> taken_{};
};
