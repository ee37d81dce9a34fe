#pragma once
// Secret bytes (keys, passwords) in libsodium's guarded memory: kept out of swap, fenced by guard
// pages, wiped when freed, and unreadable except while an access object is alive. One thread at a
// time uses a given object; a worker thread gets its own copy.
#include <QByteArrayView>
#include <QString>
#include <cstddef>

namespace db {

class GuardedBytes {
  public:
    GuardedBytes() = default;
    // size bytes, zeroed. Throws std::bad_alloc when guarded memory cannot be had.
    explicit GuardedBytes(std::size_t size);
    ~GuardedBytes();
    GuardedBytes(GuardedBytes&& other) noexcept;
    GuardedBytes& operator=(GuardedBytes&& other) noexcept;
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    GuardedBytes copy() const;
    bool operator==(const GuardedBytes& other) const; // in constant time for equal sizes

    static GuardedBytes random(std::size_t size);
    // bytes copied in; the caller wipes its own copy.
    static GuardedBytes copyOf(QByteArrayView bytes);
    // The text as UTF-8; the temporary UTF-8 copy is wiped.
    static GuardedBytes utf8(const QString& text);

    // Readable while it lives; accesses nest.
    class Read {
      public:
        explicit Read(const GuardedBytes& bytes);
        ~Read();
        Read(const Read&) = delete;
        Read& operator=(const Read&) = delete;
        // Never null: an empty one points at no bytes.
        const unsigned char* data() const { return static_cast<const unsigned char*>(bytes_.at()); }
        const char* chars() const { return static_cast<const char*>(bytes_.at()); }
        std::size_t size() const { return bytes_.size_; }

      private:
        const GuardedBytes& bytes_;
    };

    // Writable while it lives; no other access may be alive meanwhile.
    class Write {
      public:
        explicit Write(GuardedBytes& bytes);
        ~Write();
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;
        unsigned char* data() const { return static_cast<unsigned char*>(bytes_.data_); }
        char* chars() const { return static_cast<char*>(bytes_.data_); }
        std::size_t size() const { return bytes_.size_; }

      private:
        GuardedBytes& bytes_;
    };

  private:
    void release();
    const void* at() const;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    mutable int readers_ = 0;
};

// Wipes a buffer that held a secret outside guarded memory.
void wipe(void* data, std::size_t size);

// Makes libsodium ready; throws std::runtime_error when it cannot start.
void requireSodium();

} // namespace db
