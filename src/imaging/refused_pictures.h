#pragma once
// The pictures of this run whose decode went over its budget or crashed the decoder: asked again (the
// display after an add, a page of thumbnails opened again) they are refused at once instead of
// costing the budget each time. Kept by a fingerprint of their bytes; safe to use from several threads.
#include <QByteArray>
#include <QSize>

#include <deque>
#include <mutex>

namespace imaging {

class RefusedPictures {
  public:
    // The decode of bytes for box (invalid: the whole picture) was stopped.
    void remember(const QByteArray& bytes, const QSize& box);
    // True when a decode of bytes for box would be stopped as before: a picture stopped at a reduced
    // size is stopped whole too.
    bool refuses(const QByteArray& bytes, const QSize& box) const;

    static constexpr int kMostKept = 16;

  private:
    struct Entry {
        size_t fingerprint;
        qsizetype length;
        bool whole;
    };
    static size_t fingerprintOf(const QByteArray& bytes);

    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
};

} // namespace imaging
