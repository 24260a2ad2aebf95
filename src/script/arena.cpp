#include "script/arena.h"

#include <algorithm>
#include <cstring>

namespace lumora::script {
namespace {

constexpr size_t FIRST_BLOCK = 64 * 1024;
// Kept between compilations at most; a huge source does not pin its memory forever.
constexpr size_t MAX_KEPT_BLOCK = 8 * 1024 * 1024;

size_t AlignUp(size_t v, size_t align) {
    return (v + align - 1) & ~(align - 1);
}

}  // namespace

void* TAstArena::Allocate(size_t bytes, size_t align) {
    if (!m_Blocks.empty()) {
        TBlock& b = m_Blocks.back();
        size_t at = AlignUp(m_Used, align);
        if (at + bytes <= b.size) {
            m_Used = at + bytes;
            return b.data.get() + at;
        }
    }
    size_t last = m_Blocks.empty() ? FIRST_BLOCK / 2 : m_Blocks.back().size;
    size_t size = std::max(last * 2, AlignUp(bytes + align, 4096));
    m_Blocks.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
    m_Used = AlignUp(0, align) + bytes;
    return m_Blocks.back().data.get();
}

std::string_view TAstArena::Copy(std::string_view text) {
    if (text.empty()) return {};
    char* at = static_cast<char*>(Allocate(text.size(), 1));
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

void TAstArena::Reset() {
    if (m_Blocks.empty()) return;
    // The last block is the largest: blocks double.
    TBlock keep = std::move(m_Blocks.back());
    m_Blocks.clear();
    m_Used = 0;
    if (keep.size <= MAX_KEPT_BLOCK) m_Blocks.push_back(std::move(keep));
}

size_t TAstArena::Reserved() const {
    size_t total = 0;
    for (const TBlock& b : m_Blocks) total += b.size;
    return total;
}

}  // namespace lumora::script
