#include "imaging/decoder_service.h"

#include "imaging/decoder_budget.h"
#include "imaging/decoder_protocol.h"
#include "imaging/picture_area.h"
#include "imaging/posix_handles.h"
#include "imaging/process_status.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace imaging {

namespace {

// The program's socket, where it starts the process.
constexpr int kSocket = 3;
// Memory a decode leaves behind (caches of the decoders) before the process is started afresh.
constexpr qint64 kMostKeptAfterDecode = 64 << 20;
// Processor time the process may use in all, whatever the program does.
constexpr rlim_t kLifetimeProcessorSeconds = 3600;

// ImageMagick reads the policy file beside this program before the system's, so the system's
// resource limits (which would refuse legal pictures of a few thousand pixels square) do not apply.
void useOwnImageMagickPolicy() {
    const QByteArray folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath().toLocal8Bit();
    ::setenv("MAGICK_CONFIGURE_PATH", folder.constData(), 1);
    ::setenv("OMP_NUM_THREADS", "1", 1);
}

// Private memory the process holds: what RLIMIT_DATA counts.
qint64 dataBytes() {
    return std::max<qint64>(0, memoryFigure(QStringLiteral("self"), "VmData"));
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}

// The memory budget of the process: private memory beyond what it held once started, plus the
// shared memory the decoded picture is put in.
class MemoryBudget {
  public:
    MemoryBudget() : start_(dataBytes()) { limitPrivateMemory(0); }
    // The decoded picture takes shared bytes of the budget.
    void limitPrivateMemory(qint64 sharedBytes) {
        const qint64 allowed = std::max<qint64>(0, budget::kDecodeMemory - sharedBytes);
        setLimit(RLIMIT_DATA, rlim_t(start_ + allowed), rlim_t(start_ + budget::kDecodeMemory));
    }
    bool keptTooMuch() const { return dataBytes() - start_ > kMostKeptAfterDecode; }

  private:
    qint64 start_;
};

// The program's memory file, mapped as far as the decoded picture needs.
class SharedArea : public PictureArea {
  public:
    SharedArea(int fd, qint64 capacity, MemoryBudget& budget) : fd_(fd), capacity_(capacity), budget_(budget) {}
    ~SharedArea() override { budget_.limitPrivateMemory(0); }

    const uchar* start() const { return mapping_.data(); }

  protected:
    uchar* reserve(qint64 bytes) override {
        if (bytes <= 0 || bytes > capacity_) return nullptr;
        // What an earlier picture of this request wrote is cleared; beyond it the memory is fresh.
        if (mapping_.valid()) std::memset(mapping_.data(), 0, std::size_t(std::min<qint64>(used_, mapping_.length())));
        if (!mapping_.valid() || std::size_t(bytes) > mapping_.length()) {
            mapping_ = Mapping::of(fd_, std::size_t(bytes), true);
            if (!mapping_.valid()) return nullptr;
        }
        used_ = bytes;
        budget_.limitPrivateMemory(qint64(mapping_.length()));
        return mapping_.data();
    }

  private:
    int fd_;
    qint64 capacity_;
    MemoryBudget& budget_;
    Mapping mapping_;
    qint64 used_ = 0;
};

// The program stops a decode long before these; they end one that outlives the program itself.
void limitOneDecode() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    const auto processor = std::chrono::ceil<std::chrono::seconds>(budget::kMostTime);
    setLimit(RLIMIT_CPU, std::min(used + rlim_t(processor.count()) + 2, kLifetimeProcessorSeconds),
             kLifetimeProcessorSeconds);
    const auto wall = std::chrono::ceil<std::chrono::seconds>(budget::wallTime(budget::kMostTime));
    ::alarm(unsigned(wall.count()) + 2);
}

wire::Answer refusal(const QString& why) {
    wire::Answer answer;
    answer.kind = wire::Answer::Kind::Refused;
    const QByteArray text = why.toUtf8();
    wire::copyText(answer.reason, text.constData(), std::size_t(text.size()));
    return answer;
}

wire::Answer decoded(const DecodeResult& result) {
    wire::Answer answer;
    answer.kind = wire::Answer::Kind::Decoded;
    answer.naturalWidth = result.natural.width();
    answer.naturalHeight = result.natural.height();
    answer.width = result.image.width();
    answer.height = result.image.height();
    answer.bytesPerLine = int(result.image.bytesPerLine());
    answer.format = int(result.image.format());
    const QList<QRgb> colours = result.image.colorTable();
    answer.colorCount = int(std::min<qsizetype>(colours.size(), qsizetype(answer.colors.size())));
    for (int i = 0; i < answer.colorCount; ++i)
        answer.colors[std::size_t(i)] = colours[i];
    return answer;
}

wire::Answer serve(int socket, const wire::Request& request, int input, int output, MemoryBudget& budget,
                   DecodeFunction decode) {
    if (request.inputBytes <= 0 || request.outputCapacity <= 0) return refusal(QStringLiteral("empty request"));
    const Mapping in = Mapping::of(input, std::size_t(request.inputBytes), false);
    if (!in.valid()) return refusal(QStringLiteral("cannot map the picture's bytes"));
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(in.data()), qsizetype(request.inputBytes));
    const QString typeHint = QString::fromUtf8(request.typeHint, qsizetype(::strnlen(request.typeHint, sizeof(request.typeHint))));
    const QSize box = request.boxWidth > 0 && request.boxHeight > 0 ? QSize(request.boxWidth, request.boxHeight)
                                                                     : QSize();
    SharedArea area(output, request.outputCapacity, budget);
    limitOneDecode();
    const DecodeResult result = decode(bytes, typeHint, box, area, [socket](const QSize& size) {
        wire::Answer declared;
        declared.kind = wire::Answer::Kind::Declared;
        declared.naturalWidth = size.width();
        declared.naturalHeight = size.height();
        wire::send(socket, &declared, sizeof declared);
    });
    // The program takes the picture from the start of its memory file.
    wire::Answer answer = result.image.isNull()                     ? refusal(result.refusal)
                          : result.image.constBits() != area.start() ? refusal(QStringLiteral("not in shared memory"))
                                                                     : decoded(result);
    answer.usedMagick = result.usedMagick;
    return answer;
}

void lockDownDecoderProcess(int socket) {
    // No core file, no tracing by other processes of the user, no privileges gained by exec.
    ::prctl(PR_SET_DUMPABLE, 0);
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    setLimit(RLIMIT_CORE, 0, 0);
    // Nothing inherited beyond the socket, even if the program's own descriptors leaked.
    ::close_range(unsigned(socket) + 1, ~0U, 0);
    // Writes no file at all: a decoder that tries is stopped.
    setLimit(RLIMIT_FSIZE, 0, 0);
    setLimit(RLIMIT_CPU, kLifetimeProcessorSeconds, kLifetimeProcessorSeconds);
}

int serveDecodeRequests(int socket, DecodeFunction decode) {
    prepareDecoders();
    MemoryBudget budget;
    for (;;) {
        wire::Request request;
        std::array<int, 2> fds{};
        if (!wire::receive(socket, &request, sizeof request, fds)) return 0;
        wire::Answer answer;
        {
            // The program's memory files are let go before it hears the answer.
            const UniqueFd input(fds[0]);
            const UniqueFd output(fds[1]);
            answer = request.version == wire::kVersion && input.valid() && output.valid()
                         ? serve(socket, request, input.get(), output.get(), budget, decode)
                         : refusal(QStringLiteral("malformed request"));
        }
        // Freed pages go back to the system between decodes; a process that still holds much more
        // than it started with is started afresh, and says so, so no request is sent to it.
        ::malloc_trim(0);
        ::alarm(0);
        answer.retiring = budget.keptTooMuch();
        answer.peakBytes = memoryFigure(QStringLiteral("self"), "VmHWM");
        if (!wire::send(socket, &answer, sizeof answer) || answer.retiring) return 0;
    }
}

} // namespace

int runDecoderProcess(int argc, char** argv, DecodeFunction decode) {
    lockDownDecoderProcess(kSocket);
    useOwnImageMagickPolicy();
    // The readers of the image-format plugins are found through the application.
    const QCoreApplication app(argc, argv);
    return serveDecodeRequests(kSocket, decode);
}

} // namespace imaging
