#pragma once
// How the thread that asked for a decode waits for the decoding process. On the thread of the
// windows they keep painting, and Escape gives the decode up; every other input (clicks, keys,
// closing a window, drops) is dropped meanwhile, so no second command starts in the middle of the
// one that waits. Any other thread simply blocks.
#include <QtGlobal>

#include <chrono>
#include <memory>

namespace imaging {

class DecodeWait {
  public:
    DecodeWait();
    ~DecodeWait();
    DecodeWait(const DecodeWait&) = delete;
    DecodeWait& operator=(const DecodeWait&) = delete;

    enum class Result { Ready, TimeUp, Cancelled };

    // Waits until fd can be read, at most for slice.
    Result forReadable(int fd, std::chrono::milliseconds slice);
    // Between two looks at something else (the process serving another thread): the windows paint.
    Result pause();

    // How long a thread waits before it looks again.
    static constexpr std::chrono::milliseconds kInterval{15};

    // True on the thread of the windows, where waiting keeps them painting.
    bool keepsWindowsPainting() const { return filter_ != nullptr; }

  private:
    class InputFilter;
    std::unique_ptr<InputFilter> filter_;
};

} // namespace imaging
