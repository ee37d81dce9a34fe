/*
 * Runs decodes in a separate process started with posix_spawn and reached over a SOCK_SEQPACKET
 * socket. decode lets one caller at a time through busy_. exchange writes the picture into a
 * sealed memory file and sends it, together with an empty output file, as one request. awaitAnswer
 * then polls for answers while enforcing the time budget, which grows once a Declared answer gives
 * the picture's size, and it maps Decoded pixels out of the output file. A crash, an overrun or a
 * cancel calls stop, which kills and reaps the child, so the next decode spawns a fresh one.
 */
#include "imaging/decoder_process.h"

#include "imaging/decode_wait.h"
#include "imaging/decoder_budget.h"
#include "imaging/decoder_protocol.h"
#include "imaging/format_rule.h"
#include "imaging/imaging_log.h"
#include "imaging/picture_area.h"
#include "imaging/posix_handles.h"
#include "imaging/process_status.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace imaging {

namespace {

using std::chrono::milliseconds;

// The decoder's socket in the decoding process.
constexpr int kChildSocket = 3;

// The picture's bytes in a memory file of their own, sealed against any change.
UniqueFd memoryFileWith(const QByteArray& bytes) {
    // MFD_ALLOW_SEALING is needed for the seals added after writing; MFD_CLOEXEC keeps the file
    // out of the child, which receives it only through the socket.
    UniqueFd fd(::memfd_create("corvanta-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd.valid()) return {};
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + written, std::size_t(bytes.size() - written));
        // EINTR retries the write. A zero or failed write returns an invalid descriptor, and the
        // partly written file is closed with fd.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        written += n;
    }
    ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

// An empty memory file of capacity bytes for the decoded picture; it takes memory only as it is
// written.
UniqueFd memoryFileFor(qint64 capacity) {
    UniqueFd fd(::memfd_create("corvanta-pixels", MFD_CLOEXEC));
    // ftruncate only sets the length; pages are taken as the decoder writes, so a capacity of
    // kDecodeMemory costs nothing up front.
    if (!fd.valid() || ::ftruncate(fd.get(), off_t(capacity)) != 0) return {};
    return fd;
}

// The processor time the process has used so far.
milliseconds processorTimeOf(int pid) {
    clockid_t clock;
    timespec used{};
    // The child's CPU clock; when it cannot be read the figure is 0.
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) return milliseconds(0);
    return std::chrono::duration_cast<milliseconds>(std::chrono::seconds(used.tv_sec) +
                                                    std::chrono::nanoseconds(used.tv_nsec));
}

// The picture the answer describes, laid out from the start of the memory file; null when the
// answer does not describe a picture that fits in it.
QImage pictureIn(int output, const wire::Answer& answer) {
    // The dimensions come from the decoder, so the length is checked against kDecodeMemory, the
    // output file's capacity, before mapping. For example, 4000 bytes a line by 3000 lines maps 12
    // MB.
    const qint64 length = qint64(answer.bytesPerLine) * answer.height;
    if (answer.bytesPerLine <= 0 || answer.height <= 0 || length > budget::kDecodeMemory) return {};
    // Private: the pixels are the program's from now on, whatever else holds the file.
    void* data = ::mmap(nullptr, std::size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE, output, 0);
    if (data == MAP_FAILED) return {};
    QImage image = imageOwningPages(data, std::size_t(length), QSize(answer.width, answer.height),
                                    answer.bytesPerLine, QImage::Format(answer.format));
    if (image.isNull()) return {};
    if (image.depth() <= 8) {
        // Every index a pixel may hold has a colour, so no pixel reads past the table.
        QList<QRgb> colours(qsizetype(1) << image.depth(), qRgb(0, 0, 0));
        // A 4-bit picture gets 16 entries: those past colorCount stay black, and a colorCount
        // above 16 copies only 16.
        for (int i = 0; i < std::min(answer.colorCount, int(colours.size())); ++i)
            colours[i] = answer.colors[std::size_t(i)];
        image.setColorTable(colours);
    }
    return image;
}

QString textOf(const char* field, std::size_t size) {
    // strnlen stops at the field's end, so text without a terminating zero is read only up to size
    // bytes.
    return QString::fromUtf8(field, qsizetype(::strnlen(field, size)));
}

} // namespace

DecoderProcess::DecoderProcess(QString program) : program_(std::move(program)) {}

DecoderProcess::~DecoderProcess() {
    stop();
}

QString DecoderProcess::installedProgram() {
    // The folder of the running executable with links resolved; the decoder's path relative to it
    // is fixed at build time.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir::cleanPath(folder + QLatin1Char('/') + QStringLiteral(CORVANTA_DECODER_FROM_PROGRAM));
}

bool DecoderProcess::ensureRunning() {
    // A positive pid means a child was started and not yet stopped; it is reused across decodes.
    if (pid_ > 0) return true;
    int pair[2];
    // SEQPACKET keeps each request and answer one whole message, which wire::receive relies on
    // when it checks the size. CLOEXEC keeps the program's end out of other spawned processes.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    UniqueFd ours(pair[0]);
    UniqueFd theirs(pair[1]);
    // dup2 onto the same number would keep close-on-exec set.
    if (theirs.get() == kChildSocket) theirs = UniqueFd(::fcntl(kChildSocket, F_DUPFD_CLOEXEC, kChildSocket + 1));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard streams go to /dev/null, so it shares no terminal or pipe with the
    // program.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child's end becomes descriptor 3; the dup2 copy has close-on-exec cleared, so it
    // survives exec.
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), kChildSocket);
    // Every descriptor above 3 is closed in the child, so only the socket and the three null
    // streams reach it.
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocket + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no blocked signals and every handler at default, whatever the calling
    // thread had set.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray path = QFile::encodeName(program_);
    char* arguments[] = {const_cast<char*>(path.constData()), nullptr};
    char* environment[] = {nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, path.constData(), &actions, &attributes, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns an error number rather than setting errno. The warning is logged once
    // for each DecoderProcess.
    if (failed != 0) {
        if (!warnedUnavailable_) qCWarning(lcImaging) << "cannot start the decoder" << program_ << ::strerror(failed);
        warnedUnavailable_ = true;
        return false;
    }
    pid_ = pid;
    // Resets the peak so that peakMemory reports the new process only.
    peak_ = -1;
    // ours hands its descriptor over to socket_; theirs closes the child's end in the program when
    // it goes out of scope.
    socket_ = ours.release();
    return true;
}

QString DecoderProcess::stop() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    // The exchange makes the kill and reap happen once, even when stop is called twice. pid_ is -1
    // afterwards, which ensureRunning reads as no process.
    const int pid = pid_.exchange(-1);
    if (pid <= 0) return {};
    // One that ended by itself is gone already; its status tells how.
    notePeak(memoryFigure(QString::number(pid), "VmHWM"));
    int status = 0;
    // WNOHANG returns 0 while the child still runs. Such a child is killed and waited for, and no
    // ending is reported, since it did not end by itself.
    int reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == 0) {
        ::kill(pid, SIGKILL);
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        return {};
    }
    if (reaped == pid && WIFSIGNALED(status)) return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
    if (reaped == pid && WIFEXITED(status)) return QStringLiteral("ended with status %1").arg(WEXITSTATUS(status));
    return {};
}

void DecoderProcess::restart() {
    // Holding busy_ makes restart wait for a running decode rather than kill its process in the
    // middle of it.
    const std::lock_guard<std::timed_mutex> hold(busy_);
    stop();
}

qint64 DecoderProcess::peakMemory() const {
    const int pid = pid_;
    // The larger of the live figure and the recorded peak, so the last process's peak remains
    // after it has stopped.
    const qint64 running = pid > 0 ? memoryFigure(QString::number(pid), "VmHWM") : -1;
    return std::max(running, peak_.load());
}

void DecoderProcess::notePeak(qint64 figure) {
    if (figure < 0 && pid_ > 0) figure = memoryFigure(QString::number(pid_), "VmHWM");
    qint64 known = peak_.load();
    // compare_exchange_weak reloads known when it fails, so the loop ends once peak_ is at least
    // figure, even while other threads raise it.
    while (figure > known && !peak_.compare_exchange_weak(known, figure)) {
    }
}

DecoderProcess::Outcome DecoderProcess::decode(const QByteArray& bytes, const QString& typeHint, const QSize& box) {
    // A window painting while this thread waits could ask again; that decode is given up rather
    // than waiting for itself.
    if (holder_.load() == std::this_thread::get_id())
        return {Ending::Cancelled, {}, {}, false, QStringLiteral("asked again while a decode ran on this thread")};
    // Built before locking, so waiting for another thread's decode also keeps the windows painting
    // and can be cancelled with Escape.
    DecodeWait wait;
    std::unique_lock<std::timed_mutex> hold(busy_, std::defer_lock);
    // Tries the lock in kInterval steps so that pause can handle events between tries; on other
    // threads pause returns TimeUp at once and the loop just keeps trying.
    while (!hold.try_lock_for(DecodeWait::kInterval)) {
        if (wait.pause() == DecodeWait::Result::Cancelled)
            return {Ending::Cancelled, {}, {}, false, QStringLiteral("given up while another decode ran")};
    }
    // Set only while busy_ is held, and cleared before hold releases it on return.
    holder_ = std::this_thread::get_id();
    Outcome outcome = exchange(bytes, typeHint, box, wait);
    holder_ = std::thread::id();
    return outcome;
}

DecoderProcess::Outcome DecoderProcess::exchange(const QByteArray& bytes, const QString& typeHint, const QSize& box,
                                                 DecodeWait& wait) {
    if (!ensureRunning()) return {Ending::Unavailable, {}, {}, false, QStringLiteral("no decoder")};
    // Both files go to the decoder with the request. The input is sealed; the output is empty,
    // with room for kDecodeMemory bytes.
    const UniqueFd input = memoryFileWith(bytes);
    const UniqueFd output = memoryFileFor(budget::kDecodeMemory);
    if (!input.valid() || !output.valid())
        return {Ending::Unavailable, {}, {}, false, QStringLiteral("no memory file for the picture")};
    wire::Request request;
    // An empty box asks for the whole picture, as no box does.
    request.boxWidth = box.isEmpty() ? 0 : box.width();
    request.boxHeight = box.isEmpty() ? 0 : box.height();
    request.inputBytes = bytes.size();
    request.outputCapacity = budget::kDecodeMemory;
    // The ending decides the decoder; the rest of a long name does not matter.
    const QByteArray hint = typeHint.right(wire::kTypeHintSize - 1).toUtf8();
    wire::copyText(request.typeHint, hint.constData(), std::size_t(hint.size()));
    const int fds[] = {input.get(), output.get()};
    // Counted before sending, so a request that cannot be sent still counts.
    ++decodesSent_;
    if (!wire::send(socket_, &request, sizeof request, fds, 2)) {
        // A process that ended since the last picture: once more with a fresh one.
        stop();
        // After a second failure no process is left running, and the failure is reported as a
        // crash.
        if (!ensureRunning() || !wire::send(socket_, &request, sizeof request, fds, 2)) {
            stop();
            return {Ending::Crashed, {}, {}, false, QStringLiteral("the decoder does not take requests")};
        }
    }
    // HEIC and AVIF style types get the larger per-megapixel allowance from decoder_budget.h.
    const milliseconds perMegapixel =
        isVideoCoded(typeHint) ? budget::kVideoCodedTimePerMegapixel : budget::kTimePerMegapixel;
    return awaitAnswer(output.get(), perMegapixel, wait);
}

DecoderProcess::Outcome DecoderProcess::awaitAnswer(int output, milliseconds perMegapixel, DecodeWait& wait) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Processor time is measured from here, so earlier decodes in a reused process do not count
    // against this one.
    const milliseconds processorAtStart = processorTimeOf(pid_);
    QSize declared;
    for (;;) {
        const milliseconds wall(elapsed.elapsed());
        const milliseconds processor = processorTimeOf(pid_) - processorAtStart;
        // Until a Declared answer arrives, declared is invalid and the header time applies. For
        // example, 24 megapixels at 20 ms allow 1000 + 480 = 1480 ms of processor time and 3 ×
        // 1480 + 500 = 4940 ms of wall time.
        const milliseconds allowed = budget::processorTime(declared, perMegapixel);
        if (wall > budget::wallTime(allowed) || processor > allowed) {
            stop();
            return {Ending::OverBudget, {}, {}, false,
                    QStringLiteral("stopped after %1 ms (%2 ms of processor time)").arg(wall.count()).arg(processor.count())};
        }
        // Sampled on every round, so a peak the decoder reaches before it is killed is still
        // recorded.
        notePeak();
        const DecodeWait::Result ready = wait.forReadable(socket_, DecodeWait::kInterval);
        if (ready == DecodeWait::Result::Cancelled) {
            stop();
            return {Ending::Cancelled, {}, {}, false, QStringLiteral("given up with Escape")};
        }
        // TimeUp only means a round of kInterval passed; the budget checks at the top of the loop
        // decide when to stop.
        if (ready == DecodeWait::Result::TimeUp) continue;
        wire::Answer answer;
        std::array<int, 2> none{};
        if (!wire::receive(socket_, &answer, sizeof answer, none) || answer.version != wire::kVersion) {
            // A process that crashed, or ran out of memory it was not allowed.
            const QString how = stop();
            return {Ending::Crashed, {}, {}, false, QStringLiteral("the decoder ended (%1)").arg(how)};
        }
        // Answers carry no descriptors; any that arrive are closed so they are not kept open.
        for (int fd : none)
            if (fd >= 0) ::close(fd);
        notePeak(answer.peakBytes);
        // When the retiring flag is set, the process is stopped at once; the answer itself is
        // still used below.
        if (answer.retiring) stop();
        const QSize natural(answer.naturalWidth, answer.naturalHeight);
        switch (answer.kind) {
        case wire::Answer::Kind::Declared:
            // Declared only raises the budget; the loop goes on waiting for the pixels.
            declared = natural;
            continue;
        case wire::Answer::Kind::Refused:
            return {Ending::Refused, {}, {}, answer.usedMagick != 0, textOf(answer.reason, sizeof answer.reason)};
        case wire::Answer::Kind::Decoded: {
            QImage image = pictureIn(output, answer);
            if (image.isNull()) {
                stop();
                return {Ending::Crashed, {}, {}, false, QStringLiteral("the decoder described no picture")};
            }
            return {Ending::Decoded, std::move(image), natural, answer.usedMagick != 0, {}};
        }
        }
        // A kind outside the three handled above is treated like a crash.
        stop();
        return {Ending::Crashed, {}, {}, false, QStringLiteral("the decoder answered nonsense")};
    }
}

} // namespace imaging
