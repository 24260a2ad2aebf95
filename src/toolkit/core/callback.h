#pragma once
// A bound callback: an owner plus one of its member functions. The owner is held weakly and
// checked before every call, so a callback whose owner has gone simply does nothing.
//
// Owners are either objects with a TLifeToken (GetLifeToken(), e.g. scene nodes) or objects
// held by std::shared_ptr (kept alive for the duration of the call).

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <class... Args>
class TBoundCallBack {
  public:
    TBoundCallBack() = default;

    template <class Owner>
    TBoundCallBack(Owner* vOwner, void (Owner::*vMethod)(Args...))
        : m_Owner(vOwner ? vOwner->GetLifeToken().Watch() : std::weak_ptr<const void>()),
          m_Call([vOwner, vMethod](Args... args) { (vOwner->*vMethod)(args...); }) {}

    template <class Owner>
    TBoundCallBack(const std::shared_ptr<Owner>& vOwner, void (Owner::*vMethod)(Args...))
        : m_Owner(vOwner),
          m_Call([raw = vOwner.get(), vMethod](Args... args) { (raw->*vMethod)(args...); }) {}

    // Any callable, alive while vOwner is; for glue code and tests.
    TBoundCallBack(std::weak_ptr<const void> vOwner, std::function<void(Args...)> vCall)
        : m_Owner(std::move(vOwner)), m_Call(std::move(vCall)) {}

    bool IsSet() const { return static_cast<bool>(m_Call) && !m_Owner.expired(); }
    void Clear() {
        m_Owner.reset();
        m_Call = nullptr;
    }

    // Calls through when the owner still exists; false when nothing was called.
    bool operator()(Args... args) const {
        if (!m_Call) return false;
        const auto keepAlive = m_Owner.lock();
        if (!keepAlive) return false;
        m_Call(args...);
        return true;
    }

  private:
    std::weak_ptr<const void> m_Owner;
    std::function<void(Args...)> m_Call;
};
