#include "world/byte_stream.h"

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the screen-set codec assumes a little-endian host");

const uint8_t* TLevelByteReader::Take(std::size_t count) {
    if (count > Remaining()) {
        throw TFileFormatError("Error reading out of EOF at offset " + std::to_string(m_Position));
    }
    const uint8_t* at = m_Data.data() + m_Position;
    m_Position += count;
    return at;
}

uint16_t TLevelByteReader::U16() {
    uint16_t value;
    std::memcpy(&value, Take(2), 2);
    return value;
}

int32_t TLevelByteReader::I32() {
    int32_t value;
    std::memcpy(&value, Take(4), 4);
    return value;
}

float TLevelByteReader::F32() {
    float value;
    std::memcpy(&value, Take(4), 4);
    return value;
}

void TLevelByteReader::Bytes(std::span<uint8_t> out) {
    const uint8_t* from = Take(out.size());
    std::memcpy(out.data(), from, out.size());
}

int32_t TLevelByteReader::Count(const char* what, int32_t limit, std::size_t minRecordSize) {
    const std::size_t at = m_Position;
    const int32_t count = I32();
    const bool fits =
        count >= 0 && count <= limit &&
        (minRecordSize == 0 || static_cast<std::size_t>(count) <= Remaining() / minRecordSize);
    if (!fits) {
        throw TFileFormatError(std::string("bad ") + what + " count " + std::to_string(count) +
                               " at offset " + std::to_string(at));
    }
    return count;
}

void TLevelByteWriter::U16(uint16_t value) {
    uint8_t bytes[2];
    std::memcpy(bytes, &value, 2);
    Bytes(bytes);
}

void TLevelByteWriter::I32(int32_t value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    Bytes(bytes);
}

void TLevelByteWriter::F32(float value) {
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    Bytes(bytes);
}

void TLevelByteWriter::PatchI32(std::size_t offset, int32_t value) {
    std::memcpy(m_Buffer.data() + offset, &value, 4);
}
