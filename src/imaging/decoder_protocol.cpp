/*
 * Sends and receives one fixed-size record per SEQPACKET message, with up to two descriptors
 * passed as SCM_RIGHTS ancillary data. A record counts only when it arrives whole and untruncated.
 */
#include "imaging/decoder_protocol.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace imaging::wire {

namespace {

constexpr int kMostDescriptors = 2;

} // namespace

bool send(int socket, const void* record, std::size_t size, const int* fds, int fdCount) {
    iovec part{const_cast<void*>(record), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Sized for kMostDescriptors descriptors; the callers in the program pass two at most.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)] = {};
    if (fdCount > 0) {
        message.msg_control = control;
        // msg_controllen covers only the descriptors actually sent.
        message.msg_controllen = CMSG_SPACE(sizeof(int) * std::size_t(fdCount));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * std::size_t(fdCount));
        std::memcpy(CMSG_DATA(header), fds, sizeof(int) * std::size_t(fdCount));
    }
    ssize_t sent;
    do {
        // A peer that is gone must not end this process with SIGPIPE.
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // A send shorter than the record counts as a failure; on a SEQPACKET socket a message goes out
    // whole or not at all.
    return sent == ssize_t(size);
}

bool receive(int socket, void* record, std::size_t size, std::array<int, 2>& fds) {
    // Reset first, so every slot is -1 unless a descriptor arrives in it.
    fds = {-1, -1};
    iovec part{record, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got;
    do {
        // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec, so they do not reach a later
        // spawned process.
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    int count = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        // The count comes from the header's length. A header carrying two 4-byte ints has cmsg_len
        // = CMSG_LEN(8), which gives 8 / 4 = 2.
        const std::size_t n = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < n; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            // Descriptors beyond the two slots are closed at once, so none is left open without an
            // owner.
            if (count < kMostDescriptors)
                fds[std::size_t(count++)] = fd;
            else
                ::close(fd);
        }
    }
    // MSG_TRUNC means the message was longer than the record; MSG_CTRUNC means ancillary data was
    // cut. A short read also fails, for example 0 bytes when the peer has closed its end.
    const bool whole = got == ssize_t(size) && !(message.msg_flags & (MSG_TRUNC | MSG_CTRUNC));
    if (!whole) {
        // A failed receive hands back no descriptors; any that arrived are closed.
        for (int& fd : fds) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }
    return whole;
}

} // namespace imaging::wire
