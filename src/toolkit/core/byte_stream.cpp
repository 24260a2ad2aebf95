/*
 * Reads and writes fixed-layout little-endian records: 32-bit integers, floats as their 32-bit
 * patterns, and names as 256-byte blocks. Every reader method checks the remaining length before
 * it moves the position, and the writer appends to a growing byte vector.
 */
#include "toolkit/core/byte_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lumora {

bool TByteReader::ReadBytes(std::span<uint8_t> vOut) {
    // The size is checked before the copy, so a failed read leaves the position unchanged. A span
    // of length zero always succeeds.
    if (vOut.size() > Remaining()) return false;
    std::memcpy(vOut.data(), m_Data.data() + m_Position, vOut.size());
    m_Position += vOut.size();
    return true;
}

bool TByteReader::Skip(size_t vCount) {
    if (vCount > Remaining()) return false;
    m_Position += vCount;
    return true;
}

bool TByteReader::ReadU8(uint8_t& vValue) {
    uint8_t byte = 0;
    if (!ReadBytes(std::span(&byte, 1))) return false;
    vValue = byte;
    return true;
}

bool TByteReader::ReadI32(int32_t& vValue) {
    uint8_t bytes[4];
    if (!ReadBytes(bytes)) return false;
    // Example: the bytes 01 00 00 00 read as 1, and FF FF FF FF read as -1 after the bit cast.
    const uint32_t raw = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                         uint32_t{bytes[3]} << 24;
    vValue = std::bit_cast<int32_t>(raw);
    return true;
}

bool TByteReader::ReadF32(float& vValue) {
    int32_t raw = 0;
    if (!ReadI32(raw)) return false;
    // The float is the reinterpreted bit pattern, with no conversion, which mirrors WriteF32.
    vValue = std::bit_cast<float>(raw);
    return true;
}

bool TByteReader::ReadName(std::string& vName) {
    uint8_t record[NAME_RECORD_SIZE];
    // All 256 bytes are consumed whatever the length byte says, so the next field starts right
    // after the block. Bytes past the length, including zeros inside it, are kept or ignored
    // exactly as counted.
    if (!ReadBytes(record)) return false;
    const size_t length = std::min<size_t>(record[0], NAME_RECORD_SIZE - 1);
    vName.assign(reinterpret_cast<const char*>(record + 1), length);
    return true;
}

void TByteWriter::WriteBytes(std::span<const uint8_t> vBytes) {
    m_Data.insert(m_Data.end(), vBytes.begin(), vBytes.end());
}

void TByteWriter::WriteI32(int32_t vValue) {
    const auto raw = std::bit_cast<uint32_t>(vValue);
    // Low byte first, which is the order ReadI32 reassembles.
    for (int shift = 0; shift < 32; shift += 8)
        m_Data.push_back(static_cast<uint8_t>(raw >> shift));
}

void TByteWriter::WriteF32(float vValue) {
    WriteI32(std::bit_cast<int32_t>(vValue));
}

void TByteWriter::WriteName(std::string_view vName) {
    // Every name takes exactly 256 bytes. Example: "abc" becomes the byte 3, then a, b and c, then
    // 252 zeros. A 300-byte name is cut to its first 255 bytes.
    const size_t length = std::min(vName.size(), NAME_RECORD_SIZE - 1);
    m_Data.push_back(static_cast<uint8_t>(length));
    m_Data.insert(m_Data.end(), vName.begin(), vName.begin() + static_cast<ptrdiff_t>(length));
    m_Data.insert(m_Data.end(), NAME_RECORD_SIZE - 1 - length, uint8_t{0});
}

}  // namespace lumora
