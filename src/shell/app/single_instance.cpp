#include "shell/app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/log.h"
#include "base/settings.h"

TSingleInstance::~TSingleInstance() {
    if (m_Fd >= 0) ::close(m_Fd);
}

std::string TSingleInstance::LockFileName() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime != nullptr && runtime[0] == '/' ? runtime : UserDataFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "ORVANE-Lumora.lock";
}

bool TSingleInstance::Acquire() {
    std::string path = LockFileName();
    m_Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_Fd < 0) {
        Log.LogWarning(
            "Cannot open the instance lock " + path + ",error code:" + std::to_string(errno),
            "Initialization");
        return true;
    }
    if (::flock(m_Fd, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(m_Fd);
    m_Fd = -1;
    return false;
}
