#pragma once
// A chained hash table keyed by 8-bit text. Its growth and iteration order are part of its
// contract, because saved files list entries in that order: buckets in ascending index, newest
// entry of a bucket first; a table grows to 2 x capacity + 1 when an insertion finds more than
// capacity x load factor (rounded, ties to even) entries, re-inserting the old chains bucket by
// bucket so that every chain's order flips.
//
// V is the stored value. A raw pointer is borrowed (the hash never frees it); an owning type
// such as std::unique_ptr makes the hash own it. Replacing the value of an existing key is not a
// structural change; adding or removing a key invalidates iterators made before it.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/rounding.h"
#include "base/text.h"
#include "toolkit/collections/collection_error.h"

namespace lumora {

// h = h x 31 + byte over the text in wrapping 32-bit signed arithmetic; case-insensitive keys
// hash their upper-cased text so that equal keys share a bucket.
inline int32_t StringHashCode(std::string_view vText, bool vCaseSensitive) {
    uint32_t h = 0;
    for (char c : vText) {
        const char folded = vCaseSensitive ? c : UpperChar1252(c);
        h = h * 31u + static_cast<uint8_t>(folded);
    }
    return static_cast<int32_t>(h);
}

}  // namespace lumora

template <class V>
class tStringHash {
    struct tHashEntry {
        std::string key;
        int32_t hash = 0;
        V value{};
        int32_t next = -1;  // chain link: index into m_Entries, -1 at the end
        bool used = false;
    };

  public:
    static constexpr double LOAD_FACTOR = 0.75;

    explicit tStringHash(bool caseSensitive = true, int initialcapacity = 10)
        : fCaseSensitive(caseSensitive) {
        fCapacity = initialcapacity > 0 ? initialcapacity : 1;
        fThreshHold = static_cast<int32_t>(lumora::Round(fCapacity * LOAD_FACTOR));
        fTable.assign(static_cast<size_t>(fCapacity), -1);
    }

    // Replaces the value of an existing key (the stored key text stays) and returns false;
    // otherwise adds the key and returns true.
    bool setValue(std::string_view key, V value) {
        const int32_t hash = lumora::StringHashCode(key, fCaseSensitive);
        if (const int32_t found = Find(key, hash); found >= 0) {
            m_Entries[static_cast<size_t>(found)].value = std::move(value);
            return false;
        }
        ++fModCount;
        if (fThreshHold < fCount) rehash();
        const int32_t index = Allocate();
        auto& entry = m_Entries[static_cast<size_t>(index)];
        entry.key = std::string(key);
        entry.hash = hash;
        entry.value = std::move(value);
        entry.used = true;
        int32_t& head = fTable[Bucket(hash)];
        entry.next = head;
        head = index;
        ++fCount;
        return true;
    }

    // The stored value, or null when the key is missing.
    V* getValue(std::string_view key) {
        const int32_t found = Find(key, lumora::StringHashCode(key, fCaseSensitive));
        return found < 0 ? nullptr : &m_Entries[static_cast<size_t>(found)].value;
    }
    const V* getValue(std::string_view key) const {
        const int32_t found = Find(key, lumora::StringHashCode(key, fCaseSensitive));
        return found < 0 ? nullptr : &m_Entries[static_cast<size_t>(found)].value;
    }
    bool containsKey(std::string_view key) const { return getValue(key) != nullptr; }
    template <class T>
    bool containsValue(const T& value) const {
        for (const auto& entry : m_Entries)
            if (entry.used && entry.value == value) return true;
        return false;
    }

    // Takes the entry out and hands its value back; V{} when the key is missing.
    V remove(std::string_view key) {
        const int32_t hash = lumora::StringHashCode(key, fCaseSensitive);
        int32_t* link = &fTable[Bucket(hash)];
        while (*link >= 0) {
            auto& entry = m_Entries[static_cast<size_t>(*link)];
            if (entry.hash == hash && Same(entry.key, key)) {
                const int32_t index = *link;
                *link = entry.next;
                V value = std::move(entry.value);
                Release(index);
                --fCount;
                ++fModCount;
                return value;
            }
            link = &entry.next;
        }
        return V{};
    }

    int getCount() const { return fCount; }
    int getCapacity() const { return fCapacity; }
    int getThreshHold() const { return fThreshHold; }
    bool isCaseSensitive() const { return fCaseSensitive; }

    // Empties the table; the capacity stays. With an owning V this frees the values (what
    // the toolkit calls deleteAll); with a borrowed V it only forgets them.
    void clear() {
        m_Entries.clear();
        m_Free.clear();
        fTable.assign(fTable.size(), -1);
        fCount = 0;
        ++fModCount;
    }
    void deleteAll() { clear(); }

    class tStrHashIterator {
      public:
        bool hasNext() const {
            Check();
            return NextIndex(m_Bucket, m_Entry) >= 0;
        }
        void next() {
            Check();
            if (m_Removed) {
                m_Removed = false;
                return;
            }
            Advance();
        }
        bool validEntry() const {
            Check();
            return m_Entry >= 0 && !m_Removed;
        }
        // The current key, or an empty text when there is no valid entry.
        std::string getKey() const { return validEntry() ? Entry().key : std::string(); }
        V* getValue() const { return validEntry() ? &Entry().value : nullptr; }
        void setValue(V value) {
            if (!validEntry()) throw ECollectionException("The entry is not valid");
            Entry().value = std::move(value);
        }
        // Removes the current entry and stands on the following one; the next call to next
        // only clears the removed mark.
        void remove() {
            if (!validEntry()) throw ECollectionException("The entry is not valid");
            const std::string key = Entry().key;
            int32_t bucket = m_Bucket, entry = m_Entry;
            Step(bucket, entry);
            m_Hash->remove(key);
            m_Bucket = bucket;
            m_Entry = entry;
            m_Removed = true;
            m_ModCount = m_Hash->fModCount;
        }
        bool isValid() const { return m_ModCount == m_Hash->fModCount; }

      private:
        friend class tStringHash;
        explicit tStrHashIterator(tStringHash* hash) : m_Hash(hash), m_ModCount(hash->fModCount) {
            Advance();
        }
        void Check() const {
            if (!isValid()) throw ECollectionException("Iterator no longer valid");
        }
        tHashEntry& Entry() const { return m_Hash->m_Entries[static_cast<size_t>(m_Entry)]; }
        void Advance() { Step(m_Bucket, m_Entry); }
        // Moves (bucket, entry) to the following entry; entry becomes -1 past the end.
        void Step(int32_t& bucket, int32_t& entry) const {
            if (entry >= 0) {
                entry = m_Hash->m_Entries[static_cast<size_t>(entry)].next;
                if (entry >= 0) return;
            }
            const auto& table = m_Hash->fTable;
            for (++bucket; bucket < static_cast<int32_t>(table.size()); ++bucket) {
                if (table[static_cast<size_t>(bucket)] >= 0) {
                    entry = table[static_cast<size_t>(bucket)];
                    return;
                }
            }
            entry = -1;
        }
        int32_t NextIndex(int32_t bucket, int32_t entry) const {
            if (entry < 0 && bucket >= static_cast<int32_t>(m_Hash->fTable.size())) return -1;
            if (m_Removed) return entry;
            Step(bucket, entry);
            return entry;
        }

        tStringHash* m_Hash;
        int32_t m_ModCount;
        int32_t m_Bucket = -1;
        int32_t m_Entry = -1;
        bool m_Removed = false;
    };

    // Stands on the first entry when the table is not empty.
    tStrHashIterator getIterator() { return tStrHashIterator(this); }

    // Visits every entry in iteration order; the callback must not add or remove keys.
    template <class Visit>
    void forEach(Visit visit) {
        for (int32_t head : fTable)
            for (int32_t i = head; i >= 0; i = m_Entries[static_cast<size_t>(i)].next)
                visit(std::as_const(m_Entries[static_cast<size_t>(i)].key),
                      m_Entries[static_cast<size_t>(i)].value);
    }
    template <class Visit>
    void forEach(Visit visit) const {
        for (int32_t head : fTable)
            for (int32_t i = head; i >= 0; i = m_Entries[static_cast<size_t>(i)].next)
                visit(m_Entries[static_cast<size_t>(i)].key,
                      m_Entries[static_cast<size_t>(i)].value);
    }

  private:
    size_t Bucket(int32_t hash) const {
        // The magnitude is taken unsigned so that the smallest integer has one too.
        const uint32_t magnitude =
            hash < 0 ? 0u - static_cast<uint32_t>(hash) : static_cast<uint32_t>(hash);
        return magnitude % static_cast<uint32_t>(fCapacity);
    }

    bool Same(std::string_view a, std::string_view b) const {
        return fCaseSensitive ? a == b : lumora::SameText(a, b);
    }

    int32_t Find(std::string_view key, int32_t hash) const {
        for (int32_t i = fTable[Bucket(hash)]; i >= 0; i = m_Entries[static_cast<size_t>(i)].next) {
            const auto& entry = m_Entries[static_cast<size_t>(i)];
            if (entry.hash == hash && Same(entry.key, key)) return i;
        }
        return -1;
    }

    int32_t Allocate() {
        if (!m_Free.empty()) {
            const int32_t index = m_Free.back();
            m_Free.pop_back();
            return index;
        }
        m_Entries.emplace_back();
        return static_cast<int32_t>(m_Entries.size() - 1);
    }

    void Release(int32_t index) {
        auto& entry = m_Entries[static_cast<size_t>(index)];
        entry = tHashEntry{};
        m_Free.push_back(index);
    }

    void rehash() {
        const int32_t oldCapacity = fCapacity;
        std::vector<int32_t> oldTable = std::move(fTable);
        fCapacity = oldCapacity * 2 + 1;
        fThreshHold = static_cast<int32_t>(lumora::Round(fCapacity * LOAD_FACTOR));
        ++fModCount;
        fTable.assign(static_cast<size_t>(fCapacity), -1);
        for (int32_t head : oldTable) {
            for (int32_t i = head; i >= 0;) {
                auto& entry = m_Entries[static_cast<size_t>(i)];
                const int32_t following = entry.next;
                int32_t& newHead = fTable[Bucket(entry.hash)];
                entry.next = newHead;
                newHead = i;
                i = following;
            }
        }
    }

    std::vector<int32_t> fTable;       // bucket heads
    std::deque<tHashEntry> m_Entries;  // a deque keeps returned value pointers stable
    std::vector<int32_t> m_Free;
    int32_t fModCount = 0;
    int32_t fCapacity = 0;
    int32_t fThreshHold = 0;
    int32_t fCount = 0;
    bool fCaseSensitive = true;
};
