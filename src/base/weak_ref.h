#pragma once
// Checked non-owning links. An object that others may point at without owning it carries a
// TLifeToken; a TWeakRef to it reads as null once the object is gone, so a remembered target
// (the mouse handler's, an animation's node) can never dangle.

#include <memory>

class TLifeToken {
  public:
    TLifeToken() = default;
    // A copied object is a different object: it gets its own token.
    TLifeToken(const TLifeToken&) : TLifeToken() {}
    TLifeToken& operator=(const TLifeToken&) { return *this; }

    std::weak_ptr<const void> Watch() const { return m_Token; }

  private:
    std::shared_ptr<const int> m_Token = std::make_shared<const int>(0);
};

template <class T>
class TWeakRef {
  public:
    TWeakRef() = default;
    TWeakRef(std::nullptr_t) {}
    TWeakRef(T* vTarget) : m_Target(vTarget) {
        if (vTarget) m_Token = vTarget->GetLifeToken().Watch();
    }

    // The target, or null when it was never set or no longer exists.
    T* Get() const { return m_Token.expired() ? nullptr : m_Target; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    bool Is(const T* vOther) const { return vOther != nullptr && Get() == vOther; }
    void Reset() {
        m_Target = nullptr;
        m_Token.reset();
    }

  private:
    T* m_Target = nullptr;
    std::weak_ptr<const void> m_Token;
};
