#include "picture_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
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

} // namespace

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
    QByteArray bytes(length, Qt::Uninitialized);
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
