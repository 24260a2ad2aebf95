#pragma once
// Bump allocator for the syntax tree of one compilation. A compile builds thousands of small
// nodes and drops them all at once; taking them from a few large blocks that the engine keeps
// between compiles spares the allocator and the kernel (returning and re-faulting the pages of
// the heap top cost more than the parse itself). Nothing is freed one by one: Reset() reclaims
// everything, so objects placed here must not own memory outside the arena.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::script {

class TAstArena : public std::pmr::memory_resource {
  public:
    TAstArena() = default;
    TAstArena(const TAstArena&) = delete;
    TAstArena& operator=(const TAstArena&) = delete;

    // Constructs a T in the arena; T's constructor receives the arena first when it takes it.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        void* at = Allocate(sizeof(T), alignof(T));
        if constexpr (std::is_constructible_v<T, std::pmr::memory_resource*, Args...>)
            return ::new (at) T(this, std::forward<Args>(args)...);
        else
            return ::new (at) T(std::forward<Args>(args)...);
    }

    // A copy of `text` that lives as long as the arena's current contents.
    std::string_view Copy(std::string_view text);

    // Forgets every allocation; keeps the largest block for the next compilation.
    void Reset();

    size_t Reserved() const;

  private:
    void* Allocate(size_t bytes, size_t align) {
        size_t at = (m_Used + align - 1) & ~(align - 1);
        if (at + bytes > m_Capacity) return AllocateBlock(bytes, align);
        m_Used = at + bytes;
        return m_Base + at;
    }
    void* AllocateBlock(size_t bytes, size_t align);
    void* do_allocate(size_t bytes, size_t align) override { return Allocate(bytes, align); }
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    struct TBlock {
        std::unique_ptr<std::byte[]> data;
        size_t size = 0;
    };
    std::vector<TBlock> m_Blocks;
    std::byte* m_Base = nullptr;  // the last block
    size_t m_Capacity = 0;        // its size
    size_t m_Used = 0;            // bytes used in it
};

// Deleter of arena-held nodes: the arena reclaims their memory in one go.
struct TArenaRelease {
    template <class T>
    void operator()(T*) const noexcept {}
};

}  // namespace lumora::script
