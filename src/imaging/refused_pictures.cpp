/*
 * Keeps up to sixteen entries of a fingerprint, a length and a whole-picture flag, guarded by a
 * mutex.
 */
#include "imaging/refused_pictures.h"

#include <QHash>

#include <algorithm>

namespace imaging {

size_t RefusedPictures::fingerprintOf(const QByteArray& bytes) {
    return qHashBits(bytes.constData(), size_t(bytes.size()));
}

void RefusedPictures::remember(const QByteArray& bytes, const QSize& box) {
    const Entry entry{fingerprintOf(bytes), bytes.size(), !box.isValid()};
    const std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_back(entry);
    if (entries_.size() > kMostKept) entries_.pop_front();
}

bool RefusedPictures::refuses(const QByteArray& bytes, const QSize& box) const {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (entries_.empty()) return false;
    }
    // Hashed outside the lock, so other threads are not held while it runs over every byte.
    const size_t fingerprint = fingerprintOf(bytes);
    const std::lock_guard<std::mutex> hold(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        // A whole-picture entry matches only whole requests; a reduced-size entry matches any box.
        return e.fingerprint == fingerprint && e.length == bytes.size() && (!e.whole || !box.isValid());
    });
}

} // namespace imaging
