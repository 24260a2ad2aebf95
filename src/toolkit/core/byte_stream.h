#pragma once
// Bounds-checked reading and writing of the toolkit's binary records (little-endian, no
// padding). A reader never reads past its span: every read reports failure instead and leaves
// the position where it was, so a caller can refuse a truncated record cleanly.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// Bytes of a stored short name: one length byte and 255 character bytes.
inline constexpr size_t NAME_RECORD_SIZE = 256;

class TByteReader {
  public:
    explicit TByteReader(std::span<const uint8_t> vData, size_t vPosition = 0)
        : m_Data(vData), m_Position(vPosition) {}

    size_t Position() const { return m_Position; }
    size_t Remaining() const {
        return m_Position <= m_Data.size() ? m_Data.size() - m_Position : 0;
    }

    bool ReadBytes(std::span<uint8_t> vOut);
    bool Skip(size_t vCount);
    bool ReadU8(uint8_t& vValue);
    bool ReadI32(int32_t& vValue);
    bool ReadF32(float& vValue);
    // A 256-byte name; a length byte above 255 cannot occur, the tail after it is ignored.
    bool ReadName(std::string& vName);

  private:
    std::span<const uint8_t> m_Data;
    size_t m_Position;
};

class TByteWriter {
  public:
    void WriteBytes(std::span<const uint8_t> vBytes);
    void WriteU8(uint8_t vValue) { m_Data.push_back(vValue); }
    void WriteI32(int32_t vValue);
    void WriteF32(float vValue);
    // Writes a 256-byte name: longer names are cut at 255 bytes, the unused tail is zero.
    void WriteName(std::string_view vName);

    const std::vector<uint8_t>& Data() const { return m_Data; }
    std::vector<uint8_t> Take() { return std::move(m_Data); }

  private:
    std::vector<uint8_t> m_Data;
};

}  // namespace lumora
