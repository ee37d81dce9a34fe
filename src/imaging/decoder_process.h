#pragma once
// The program's side of its decoding process (corvanta-decoder): started with exec, never forked
// from the program, with an empty environment and only its socket; kept running between pictures,
// and stopped and started afresh when a decode goes past its budget, crashes or is given up.
// One decode at a time for the whole program; safe to call from several threads.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace imaging {

class DecodeWait;

class DecoderProcess {
  public:
    // program: the decoder's executable.
    explicit DecoderProcess(QString program);
    ~DecoderProcess();
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;

    // The decoder installed with the program: in the program's folder's lib/corvanta (as laid out
    // at build time and by cmake --install).
    static QString installedProgram();

    enum class Ending {
        Decoded,
        Refused,     // no decoder of its type reads it, or its header declares too much
        OverBudget,  // stopped: more memory or time than one decode may take
        Crashed,     // the decoding process ended by itself
        Cancelled,   // given up with Escape, or asked for by the thread already waiting for a decode
        Unavailable, // the decoder cannot be started
    };
    struct Outcome {
        Ending ending = Ending::Unavailable;
        QImage image;  // Decoded: the picture, fitted into the box when one was given
        QSize natural; // Decoded: the picture's own size
        bool usedMagick = false;
        QString why; // for the log
    };

    // Decodes the picture of the stored type or file name typeHint, fitted into box (invalid: the
    // whole picture). The calling thread waits as DecodeWait does.
    Outcome decode(const QByteArray& bytes, const QString& typeHint, const QSize& box);

    // The running decoding process's id; -1 when none runs. For tests and benchmarks.
    int processId() const { return pid_; }
    // The pictures sent to a decoding process so far. For tests and benchmarks.
    int decodesSent() const { return decodesSent_; }
    // Peak memory of the running decoding process, or of the last one when none runs, in bytes;
    // -1 before the first. For benchmarks.
    qint64 peakMemory() const;
    // Ends the decoding process; the next decode starts a fresh one. For benchmarks.
    void restart();

  private:
    bool ensureRunning();
    // Ends the process; says how it ended when it had ended by itself.
    QString stop();
    // Raises the peak to the running process's figure, or to figure.
    void notePeak(qint64 figure = -1);
    Outcome exchange(const QByteArray& bytes, const QString& typeHint, const QSize& box, DecodeWait& wait);
    // perMegapixel: the processor time a megapixel of the picture may take.
    Outcome awaitAnswer(int output, std::chrono::milliseconds perMegapixel, DecodeWait& wait);

    const QString program_;
    std::timed_mutex busy_;
    std::atomic<std::thread::id> holder_{};
    // Guarded by busy_.
    std::atomic<int> pid_{-1};
    int socket_ = -1;
    // The running (or last) process's peak memory as seen while it ran: its own figure for its
    // address space since its start. The peak the system keeps for a reaped child would also count
    // the program's memory, which the child shared until it started the decoder.
    std::atomic<qint64> peak_{-1};
    std::atomic<int> decodesSent_{0};
    bool warnedUnavailable_ = false;
};

} // namespace imaging
