#pragma once
// One running copy per user: an exclusive lock on "ORVANE-Lumora.lock" in $XDG_RUNTIME_DIR
// (else the per-user data folder). The lock lives as long as this object; the system releases
// it if the process dies. The check comes before the log is created, so a second copy never
// truncates the running copy's log.

#include <string>

enum class TInstanceLock {
    Acquired,
    HeldElsewhere,  // another copy runs
    // Something that is not a lock file sits at the lock's path (a folder, a symbolic link, a
    // file we cannot open): fail closed, as if another copy held it.
    Blocked,
    // The lock's folder cannot be used at all: the game runs without the check.
    Unavailable,
};

class TSingleInstance {
  public:
    TSingleInstance() = default;
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    TInstanceLock Acquire();
    // Whether the program may go on after `Acquire` said `lock`.
    static bool MayRun(TInstanceLock lock) {
        return lock == TInstanceLock::Acquired || lock == TInstanceLock::Unavailable;
    }
    // What to tell the user about the result of `Acquire` ("" when there is nothing to say).
    std::string Describe(TInstanceLock lock) const;
    // Where the lock file is kept.
    static std::string LockFileName();

  private:
    int m_Fd = -1;
    int m_Error = 0;  // errno of a failed open
};
