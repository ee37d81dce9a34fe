#include "imaging/posix_handles.h"

#include <sys/mman.h>
#include <unistd.h>

namespace imaging {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

Mapping Mapping::of(int fd, std::size_t length, bool writable) {
    Mapping mapping;
    if (length == 0) return mapping;
    // Shared when written, so the other side sees the pixels; private when only read.
    void* data = ::mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                        writable ? MAP_SHARED : MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) return mapping;
    mapping.data_ = data;
    mapping.length_ = length;
    return mapping;
}

void Mapping::reset() {
    if (data_) ::munmap(data_, length_);
    data_ = nullptr;
    length_ = 0;
}

} // namespace imaging
