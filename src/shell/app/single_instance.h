#pragma once
// One running copy per user: an exclusive lock on "ORVANE-Lumora.lock" in $XDG_RUNTIME_DIR
// (else the per-user data folder). The lock lives as long as this object; the system releases
// it if the process dies.

#include <string>

class TSingleInstance {
  public:
    TSingleInstance() = default;
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // False when another copy holds the lock. A lock file that cannot be opened at all does not
    // stop the game (it is logged).
    bool Acquire();
    // Where the lock file is kept.
    static std::string LockFileName();

  private:
    int m_Fd = -1;
};
