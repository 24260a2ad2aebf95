/*
 * Takes a per-user exclusive flock on a lock file and keeps the descriptor open until destruction,
 * which is what holds the lock. Acquire sorts each outcome into one of four results. Describe
 * turns a result into the message for the user and adds the errno of a failed open.
 */
#include "shell/app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/settings.h"

namespace {

// A folder in which this user can create and open files.
bool UsableFolder(const std::string& folder) {
    // True only for an existing directory with write and search permission, which creating the
    // lock file needs.
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

TSingleInstance::~TSingleInstance() {
    if (m_Fd >= 0) ::close(m_Fd);
}

std::string TSingleInstance::LockFileName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or relative XDG_RUNTIME_DIR falls back to the user data folder.
    std::string folder = runtime != nullptr && runtime[0] == '/' ? runtime : UserDataFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "ORVANE-Lumora.lock";
}

TInstanceLock TSingleInstance::Acquire() {
    const std::string path = LockFileName();
    // Non-blocking, so that a pipe planted at the path cannot hang the start.
    m_Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (m_Fd < 0) {
        m_Error = errno;
        const std::string folder = std::filesystem::path(path).parent_path().string();
        // If the folder is usable, the path itself refused, for example a symbolic link under
        // O_NOFOLLOW; otherwise the check is skipped.
        return UsableFolder(folder) ? TInstanceLock::Blocked : TInstanceLock::Unavailable;
    }
    struct stat info {};
    // Anything opened that is not a regular file, such as a pipe or a device, counts as Blocked.
    if (::fstat(m_Fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_Fd);
        m_Fd = -1;
        return TInstanceLock::Blocked;
    }
    // LOCK_NB makes a lock held by another copy fail at once instead of waiting.
    if (::flock(m_Fd, LOCK_EX | LOCK_NB) == 0) return TInstanceLock::Acquired;
    ::close(m_Fd);
    m_Fd = -1;
    return TInstanceLock::HeldElsewhere;
}

std::string TSingleInstance::Describe(TInstanceLock lock) const {
    const std::string path = LockFileName();
    const std::string code = m_Error != 0 ? ",error code:" + std::to_string(m_Error) : "";
    switch (lock) {
        case TInstanceLock::Acquired:
            return {};
        case TInstanceLock::HeldElsewhere:
            return "Application already running, exiting ...";
        case TInstanceLock::Blocked:
            return "The instance lock " + path +
                   " is not a lock file that can be opened (a folder or a symbolic link?), "
                   "exiting ..." +
                   code;
        case TInstanceLock::Unavailable:
            return "The folder of the instance lock " + path +
                   " cannot be used, running without the single-instance check" + code;
    }
    return {};
}
