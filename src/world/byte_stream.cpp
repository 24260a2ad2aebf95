#include "world/byte_stream.h"

#include <algorithm>
#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the screen-set codec assumes a little-endian host");

void TLevelByteReader::Refill(std::size_t count) {
    if (m_Source == nullptr || count > Remaining()) PastEnd();
    const std::size_t unread = m_Window.size() - m_At;
    const std::size_t wanted = std::min(Remaining(), std::max(count, WINDOW_BYTES));
    if (m_Buffer.size() < wanted) {
        // A record larger than the window (a long step or vertex list) gets a larger window.
        std::vector<uint8_t> larger(wanted);
        std::copy_n(m_Window.data() + m_At, unread, larger.data());
        m_Buffer.swap(larger);
    } else if (unread > 0) {
        std::memmove(m_Buffer.data(), m_Window.data() + m_At, unread);
    }
    m_WindowStart += m_At;
    m_At = 0;
    std::size_t filled = unread;
    while (filled < wanted) {
        const std::size_t got = m_Source->ReadSome({m_Buffer.data() + filled, wanted - filled});
        m_Window = {m_Buffer.data(), filled + got};
        // The input is shorter than it said it was (a file cut while it was being read).
        if (got == 0) PastEnd();
        filled += got;
    }
    m_Window = {m_Buffer.data(), filled};
}

void TLevelByteReader::PastEnd() const {
    throw TFileFormatError("Error reading out of EOF at offset " + std::to_string(Position()));
}

// A record reader that reads more or less than its record is a fault of this program, not of
// the file; it is still refused as a load failure rather than trusted.
void TLevelByteReader::RecordSizeMismatch(std::size_t size, std::size_t consumed) const {
    throw TFileFormatError("record of " + std::to_string(size) + " bytes read as " +
                           std::to_string(consumed) + " before offset " +
                           std::to_string(Position()));
}

int32_t TLevelByteReader::Count(const char* what, int32_t limit, std::size_t minRecordSize) {
    const std::size_t at = Position();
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
