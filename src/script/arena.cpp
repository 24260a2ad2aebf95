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

void* TAstArena::AllocateBlock(size_t bytes, size_t align) {
    size_t last = m_Blocks.empty() ? FIRST_BLOCK / 2 : m_Blocks.back().size;
    size_t size = std::max(last * 2, AlignUp(bytes + align, 4096));
    m_Blocks.push_back({std::make_unique_for_overwrite<std::byte[]>(size), size});
    m_Base = m_Blocks.back().data.get();
    m_Capacity = size;
    m_Used = bytes;  // new[] storage suits any alignment up to max_align_t, all the tree needs
    return m_Base;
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
    m_Base = nullptr;
    m_Capacity = 0;
    m_Used = 0;
    if (keep.size > MAX_KEPT_BLOCK) return;
    m_Blocks.push_back(std::move(keep));
    m_Base = m_Blocks.back().data.get();
    m_Capacity = m_Blocks.back().size;
}

size_t TAstArena::Reserved() const {
    size_t total = 0;
    for (const TBlock& b : m_Blocks) total += b.size;
    return total;
}

}  // namespace lumora::script
