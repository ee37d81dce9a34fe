#pragma once
// Owners of the two kinds of handle the decoding process and its program pass around: a descriptor
// and a memory mapping. Moved, never copied.
#include <cstddef>
#include <utility>

namespace imaging {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

class Mapping {
  public:
    Mapping() = default;
    // Maps length bytes of fd from its start; invalid when that fails.
    static Mapping of(int fd, std::size_t length, bool writable);
    ~Mapping() { reset(); }
    Mapping(Mapping&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0)) {}
    Mapping& operator=(Mapping&& other) noexcept {
        if (this != &other) {
            reset();
            data_ = std::exchange(other.data_, nullptr);
            length_ = std::exchange(other.length_, 0);
        }
        return *this;
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    bool valid() const { return data_ != nullptr; }
    unsigned char* data() const { return static_cast<unsigned char*>(data_); }
    std::size_t length() const { return length_; }
    // Gives up ownership; the caller unmaps data() with length().
    void* release() {
        length_ = 0;
        return std::exchange(data_, nullptr);
    }
    void reset();

  private:
    void* data_ = nullptr;
    std::size_t length_ = 0;
};

} // namespace imaging
