#pragma once
// A doubly linked list of borrowed items (the list never frees what it holds) with the
// toolkit's step-wise iterator: HasNext / Next, starting before the head.

#include <algorithm>
#include <list>

template <class T>
class TLinkedList {
  public:
    void Add(T vItem) { m_Items.push_back(std::move(vItem)); }
    // Both take the head away and return it; T{} when the list is empty.
    T Remove() { return RemoveFirst(); }
    T RemoveFirst() {
        if (m_Items.empty()) return T{};
        T item = std::move(m_Items.front());
        m_Items.pop_front();
        return item;
    }
    // Removes every node holding vItem; true when one was removed.
    bool RemoveObject(const T& vItem) {
        const size_t before = m_Items.size();
        m_Items.remove(vItem);
        return m_Items.size() != before;
    }
    void Clear() { m_Items.clear(); }
    int Size() const { return static_cast<int>(m_Items.size()); }
    bool IsEmpty() const { return m_Items.empty(); }
    const T* Head() const { return m_Items.empty() ? nullptr : &m_Items.front(); }

    class TListIterator {
      public:
        // Before the first step: true for any non-empty list; then while not on the tail.
        bool HasNext() const {
            if (m_List->empty()) return false;
            if (!m_Started) return true;
            return std::next(m_Current) != m_List->end();
        }
        // Steps to the head first, then along the list; T{} when nothing is left.
        T Next() {
            if (!HasNext()) return T{};
            m_Current = m_Started ? std::next(m_Current) : m_List->begin();
            m_Started = true;
            return *m_Current;
        }

      private:
        friend class TLinkedList;
        explicit TListIterator(const std::list<T>* list) : m_List(list) {}
        const std::list<T>* m_List;
        typename std::list<T>::const_iterator m_Current{};
        bool m_Started = false;
    };

    TListIterator GetIterator() const { return TListIterator(&m_Items); }

  private:
    std::list<T> m_Items;
};
