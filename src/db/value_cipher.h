#pragma once
// How a collection's values are kept on a server: each value sealed under a key derived from the
// collection key (XChaCha20-Poly1305, a fresh random nonce every time) with its place — collection,
// table, column, record and part — as associated data, so a value moved to another place fails its
// check; each name as a keyed hash of its folded form, which the server's unique indexes compare.
#include "collection_key.h"

#include <QByteArray>
#include <QVarLengthArray>
#include <QVariant>
#include <optional>

namespace db {

class ValueCipher {
  public:
    struct Place {
        QByteArray table;
        QByteArray column;
        qint64 id;
        int part = 0;  // the part of a picture's bytes
        int parts = 0; // how many parts they have: a missing last part fails the check too
    };

    ValueCipher(const CollectionKey& key, QByteArray collectionId);
    ValueCipher(const ValueCipher&) = delete;
    ValueCipher& operator=(const ValueCipher&) = delete;

    // Keeps the keys readable while it lives, so that sealing or opening many values in a row costs
    // no change of the memory's protection each time. Made and let go on the cipher's thread; while
    // it lives, other threads may open values through it.
    class Unlocked {
      public:
        explicit Unlocked(const ValueCipher& cipher)
            : cipher_(cipher), value_(cipher.valueKey_), name_(cipher.nameKey_) {}
        std::optional<QVariant> openCell(QByteArrayView sealed, const Place& place) const;

      private:
        friend class ValueCipher;
        const ValueCipher& cipher_;
        GuardedBytes::Read value_;
        GuardedBytes::Read name_;
    };

    QByteArray seal(QByteArrayView plain, const Place& place) const;
    // nullopt when the value was altered or belongs to another place.
    std::optional<QByteArray> open(QByteArrayView sealed, const Place& place) const;

    // A text cell: Null is sealed too, so the server cannot tell an empty field from a filled one.
    QByteArray sealCell(const QVariant& value, const Place& place) const;
    std::optional<QVariant> openCell(QByteArrayView sealed, const Place& place) const;

    // The keyed hash of a name compared as names compare (case folded); Null for a Null name.
    QByteArray nameHash(const char* table, const QString& name) const;

    // The bytes a sealed value has beyond its plain text.
    static constexpr int kOverhead = 24 + 16;

  private:
    // A value's associated data and a cell's plain text are short: kept off the heap, as a list opens
    // thousands of them.
    using Associated = QVarLengthArray<char, 128>;
    using Plain = QVarLengthArray<char, 256>;
    Associated associated(const Place& place) const;
    // False when the value was altered or belongs to another place.
    template <class Buffer>
    bool openInto(QByteArrayView sealed, const Place& place, const unsigned char* key, Buffer& plain) const;
    std::optional<QVariant> openCell(QByteArrayView sealed, const Place& place,
                                     const unsigned char* key) const;
    static std::optional<QVariant> cellOf(QByteArrayView plain);

    const QByteArray collectionId_;
    GuardedBytes valueKey_;
    GuardedBytes nameKey_;
};

} // namespace db
