#pragma once
// Hash table from upper-case names to values, for keywords, builtins, host functions and scopes.
// The lexer hashes each identifier while it folds the case, so a lookup by token costs one probe
// and one compare; std::unordered_map would hash the name again and allocate per entry.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::script {

// FNV-1a of an upper-case name, continued one character at a time by the lexer.
constexpr uint32_t NAME_HASH_SEED = 2166136261u;
constexpr uint32_t NameHashStep(uint32_t h, char upper) {
    return (h ^ static_cast<unsigned char>(upper)) * 16777619u;
}
constexpr uint32_t NameHash(std::string_view upper) {
    uint32_t h = NAME_HASH_SEED;
    for (char c : upper) h = NameHashStep(h, c);
    return h;
}

// Open addressing with linear probing. K is std::string_view (the caller keeps the names alive)
// or std::string (the table owns them). Pointers to values stay valid until the next insertion.
template <class T, class K = std::string_view>
class TNameTable {
  public:
    explicit TNameTable(size_t capacity = 16) { m_Slots.resize(RoundUp(capacity * 2)); }

    T* Find(std::string_view name, uint32_t hash) {
        size_t mask = m_Slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            TSlot& s = m_Slots[i];
            if (!s.used) return nullptr;
            if (s.hash == hash && std::string_view(s.name) == name) return &s.value;
        }
    }
    const T* Find(std::string_view name, uint32_t hash) const {
        return const_cast<TNameTable*>(this)->Find(name, hash);
    }
    T* Find(std::string_view name) { return Find(name, NameHash(name)); }
    const T* Find(std::string_view name) const { return Find(name, NameHash(name)); }

    // Inserts `value` under `name` unless the name is present; returns the entry and whether
    // it was inserted.
    std::pair<T*, bool> Insert(K name, uint32_t hash, T value) {
        if (T* found = Find(name, hash)) return {found, false};
        if ((m_Count + 1) * 2 > m_Slots.size()) Grow();
        TSlot& s = Place(hash);
        s.used = true;
        s.hash = hash;
        s.name = std::move(name);
        s.value = std::move(value);
        ++m_Count;
        return {&s.value, true};
    }
    std::pair<T*, bool> Insert(K name, T value) {
        uint32_t hash = NameHash(name);
        return Insert(std::move(name), hash, std::move(value));
    }
    // Inserts or replaces.
    T& Set(K name, T value) {
        uint32_t hash = NameHash(name);
        auto [entry, inserted] = Insert(std::move(name), hash, value);
        if (!inserted) *entry = std::move(value);
        return *entry;
    }

    void Clear() {
        if (m_Count == 0) return;
        for (TSlot& s : m_Slots) s = TSlot{};
        m_Count = 0;
    }
    size_t Size() const { return m_Count; }

    template <class F>
    void ForEach(F&& f) const {
        for (const TSlot& s : m_Slots)
            if (s.used) f(std::string_view(s.name), s.value);
    }

  private:
    struct TSlot {
        K name{};
        T value{};
        uint32_t hash = 0;
        bool used = false;
    };

    static size_t RoundUp(size_t n) {
        size_t p = 16;
        while (p < n) p *= 2;
        return p;
    }
    TSlot& Place(uint32_t hash) {
        size_t mask = m_Slots.size() - 1;
        size_t i = hash & mask;
        while (m_Slots[i].used) i = (i + 1) & mask;
        return m_Slots[i];
    }
    void Grow() {
        std::vector<TSlot> old(m_Slots.size() * 2);
        old.swap(m_Slots);
        for (TSlot& s : old)
            if (s.used) Place(s.hash) = std::move(s);
    }

    std::vector<TSlot> m_Slots;
    size_t m_Count = 0;
};

}  // namespace lumora::script
