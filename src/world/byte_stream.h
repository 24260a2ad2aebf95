#pragma once
// Little-endian readers and writers for the screen-set file. The reader takes its bytes from
// memory or from a file read piece by piece through a small window, checks every read (or every
// fixed-size record) against the bytes left and throws TFileFormatError instead of reading past
// the end, so a damaged file can only ever be refused.
//
// The toolkit has its own lumora::TByteReader/TByteWriter for its records. The two stay apart
// on purpose: the screen-set codec reads a whole file in one try block and needs U16, counted
// lists and back-patched lengths, while the toolkit's records are read piecewise by code that
// checks a bool per field and must not throw. Wrapping one in the other would only move the
// same few memcpy calls behind a second layer of error translation.

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "world/short_string.h"

class TFileFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The fields of one fixed-size record whose bytes were already checked against the file as a
// whole, so they are read without a check each (a screen set has a few hundred thousand fields).
// Made only by TLevelByteReader::Record, whose caller checks that the record was read to its
// exact size.
class TLevelRecordReader {
  public:
    std::size_t Consumed() const { return static_cast<std::size_t>(m_At - m_Begin); }

    uint8_t U8() { return *m_At++; }
    bool Bool() { return U8() != 0; }
    uint16_t U16() { return Load<uint16_t>(); }
    int32_t I32() { return Load<int32_t>(); }
    float F32() { return Load<float>(); }
    void Bytes(std::span<uint8_t> out) {
        std::memcpy(out.data(), m_At, out.size());
        m_At += out.size();
    }
    template <std::size_t N>
    void Short(TShortString<N>& out) {
        std::memcpy(out.raw.data(), m_At, TShortString<N>::BYTES);
        m_At += TShortString<N>::BYTES;
    }

  private:
    friend class TLevelByteReader;
    explicit TLevelRecordReader(const uint8_t* at) : m_Begin(at), m_At(at) {}

    template <class T>
    T Load() {
        T value;
        std::memcpy(&value, m_At, sizeof(T));
        m_At += sizeof(T);
        return value;
    }

    const uint8_t* m_Begin;
    const uint8_t* m_At;
};

// Where a reader's bytes come from when they are not all in memory: a file, read in pieces.
class TLevelByteSource {
  public:
    virtual ~TLevelByteSource() = default;
    // Fills the start of `out` and returns how many bytes it filled; 0 at the end of the input.
    // Throws TFileFormatError when the input cannot be read.
    virtual std::size_t ReadSome(std::span<uint8_t> out) = 0;
};

class TLevelByteReader {
  public:
    // Enough for the largest fixed record of an item (about 30 KB) several times over, and small
    // enough to stay in cache while its fields are copied out.
    static constexpr std::size_t WINDOW_BYTES = 128 * 1024;

    // The whole input, already in memory.
    explicit TLevelByteReader(std::span<const uint8_t> data)
        : m_Window(data), m_Total(data.size()) {}
    // `total` bytes from `source` (which must outlive the reader), read a window at a time.
    TLevelByteReader(TLevelByteSource& source, std::size_t total)
        : m_Source(&source), m_Total(total) {}
    // The window may point into the reader's own buffer.
    TLevelByteReader(const TLevelByteReader&) = delete;
    TLevelByteReader& operator=(const TLevelByteReader&) = delete;

    std::size_t Position() const { return m_WindowStart + m_At; }
    std::size_t Remaining() const { return m_Total - Position(); }

    uint8_t U8() { return Take(1)[0]; }
    bool Bool() { return U8() != 0; }
    uint16_t U16() { return Load<uint16_t>(); }
    int32_t I32() { return Load<int32_t>(); }
    float F32() { return Load<float>(); }
    void Bytes(std::span<uint8_t> out) { std::memcpy(out.data(), Take(out.size()), out.size()); }
    void Skip(std::size_t count) { Take(count); }
    template <std::size_t N>
    void Short(TShortString<N>& out) {
        std::memcpy(out.raw.data(), Take(TShortString<N>::BYTES), TShortString<N>::BYTES);
    }

    // Checks once that `size` bytes are left and hands them out as one record; `read` reads its
    // fields and must consume exactly `size` bytes.
    template <class Read>
    void Record(std::size_t size, Read&& read) {
        TLevelRecordReader record(Take(size));
        read(record);
        if (record.Consumed() != size) RecordSizeMismatch(size, record.Consumed());
    }

    // Reads a count and refuses it when it is negative, above `limit`, or when `count` records
    // of at least `minRecordSize` bytes cannot fit in what is left.
    int32_t Count(const char* what, int32_t limit, std::size_t minRecordSize);

  private:
    // The next `count` bytes, contiguous; valid until the next read.
    const uint8_t* Take(std::size_t count) {
        if (count > m_Window.size() - m_At) Refill(count);
        const uint8_t* at = m_Window.data() + m_At;
        m_At += count;
        return at;
    }
    template <class T>
    T Load() {
        T value;
        std::memcpy(&value, Take(sizeof(T)), sizeof(T));
        return value;
    }
    // Makes the window hold at least `count` unread bytes, or refuses the input.
    void Refill(std::size_t count);
    [[noreturn]] void PastEnd() const;
    [[noreturn]] void RecordSizeMismatch(std::size_t size, std::size_t consumed) const;

    TLevelByteSource* m_Source = nullptr;
    std::vector<uint8_t> m_Buffer;      // the window's storage when reading from a source
    std::span<const uint8_t> m_Window;  // bytes in memory, starting at input offset m_WindowStart
    std::size_t m_WindowStart = 0;
    std::size_t m_At = 0;  // next unread byte of the window
    std::size_t m_Total = 0;
};

class TLevelByteWriter {
  public:
    std::vector<uint8_t>& Buffer() { return m_Buffer; }
    std::size_t Position() const { return m_Buffer.size(); }
    void Reserve(std::size_t bytes) { m_Buffer.reserve(bytes); }

    void U8(uint8_t value) { m_Buffer.push_back(value); }
    void Bool(bool value) { U8(value ? 1 : 0); }
    void U16(uint16_t value);
    void I32(int32_t value);
    void F32(float value);
    void Bytes(std::span<const uint8_t> bytes) {
        m_Buffer.insert(m_Buffer.end(), bytes.begin(), bytes.end());
    }
    template <std::size_t N>
    void Short(const TShortString<N>& value) {
        Bytes(value.raw);
    }
    void PatchI32(std::size_t offset, int32_t value);

  private:
    std::vector<uint8_t> m_Buffer;
};
