#include "picture_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picture_file {

namespace {

// Closes the descriptor it holds.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

Problem openProblem(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Problem::Missing;
    case ELOOP:
        return Problem::Link;
    case EISDIR:
        return Problem::Folder;
    default:
        return Problem::ReadFailed;
    }
}

// A "Name: 123 kB" line of a /proc status file, in bytes; nullopt when the file has no such line.
std::optional<qint64> procKilobytes(const char* path, QByteArrayView name) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read to the end, however long: /proc files report no size.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
        bool ok = false;
        const qint64 kb = line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        if (ok) return kb * 1024;
    }
    return std::nullopt;
}

// What a process limit leaves beside what is in use; the largest figure when there is no limit.
qint64 roomUnder(int resource, std::optional<qint64> used) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    const qint64 cap = qint64(std::min<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<qint64>::max())));
    return std::max<qint64>(0, cap - used.value_or(0));
}

} // namespace

qint64 memoryAvailable() {
    qint64 available = std::numeric_limits<qint64>::max();
    if (const auto free = procKilobytes("/proc/meminfo", "MemAvailable"))
        available = *free + procKilobytes("/proc/meminfo", "SwapFree").value_or(0);
    available = std::min(available, roomUnder(RLIMIT_AS, procKilobytes("/proc/self/status", "VmSize")));
    available = std::min(available, roomUnder(RLIMIT_DATA, procKilobytes("/proc/self/status", "VmData")));
    return available;
}

bool fitsInMemory(qint64 length, qint64 available) {
    return length >= 0 && length <= available / 2;
}

Read readWhole(const QString& path, Links links) {
    if (path.isEmpty()) return {{}, Problem::Missing};
    // Non-blocking so that opening a pipe never waits for a writer; it changes nothing for a file.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    const QByteArray encoded = QFile::encodeName(path);
    const Descriptor fd(::open(encoded.constData(), flags));
    if (fd.get() < 0) return {{}, openProblem(errno)};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return {{}, Problem::ReadFailed};
    if (S_ISDIR(info.st_mode)) return {{}, Problem::Folder};
    if (!S_ISREG(info.st_mode)) return {{}, Problem::NotAFile};
    const qint64 length = info.st_size;
    if (length <= 0) return {{}, Problem::Empty};
    if (!fitsInMemory(length, memoryAvailable())) return {{}, Problem::TooLargeForMemory};
    QByteArray bytes;
    try {
        bytes = QByteArray(length, Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        // Memory taken meanwhile, or a figure the system gave too high.
        return {{}, Problem::TooLargeForMemory};
    }
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {{}, Problem::ReadFailed};
        done += n;
    }
    return {std::move(bytes), Problem::None};
}

} // namespace picture_file
