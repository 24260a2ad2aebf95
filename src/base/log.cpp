/*
 * Writes timestamped log lines to an optional file descriptor and, for every line, to an in-memory
 * excerpt, all under the one mutex TLogger holds. Create opens the file. The three Log* methods
 * format a line through Write, and ProcessLine files it into the top or bottom part of the
 * excerpt. GetExcerpt copies the excerpt out under the same lock.
 */
#include "base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "base/settings.h"

TLogger Log;

namespace {

// The local time as hours, minutes and seconds, the long time format of the log lines.
std::string LocalTimeText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof(text), "%H:%M:%S", &local);
    return text;
}

}  // namespace

TLogger::~TLogger() {
    Close();
}

std::filesystem::path TLogger::DefaultFileName() {
    std::string folder = UserDataFolder();
    if (!folder.empty()) return std::filesystem::path(folder) / "lumora.log";
    std::error_code error;
    // Without a per-user folder the log goes beside the executable, and when /proc/self/exe cannot
    // be read, into the current directory.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "lumora.log";
    return executable.parent_path() / "lumora.log";
}

void TLogger::Create(const std::filesystem::path& vFileName) {
    std::lock_guard lock(m_Lock);
    if (m_File >= 0) ::close(m_File);
    m_FileName = vFileName;
    // O_NOFOLLOW refuses a symbolic link as the log file itself and O_CLOEXEC keeps the descriptor
    // from child processes; a failed open leaves m_File at -1, which Write checks.
    m_File = ::open(vFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
}

void TLogger::Close() {
    std::lock_guard lock(m_Lock);
    if (m_File >= 0) ::close(m_File);
    m_File = -1;
}

void TLogger::LogStatus(std::string_view StatusMessage, std::string_view) {
    // An empty status line still counts in the excerpt but is not written to the file.
    Write({}, StatusMessage, !StatusMessage.empty());
}

void TLogger::LogWarning(std::string_view WarningMessage, std::string_view) {
    Write("== WARNING ==:", WarningMessage, true);
}

void TLogger::LogError(std::string_view ErrorMessage, std::string_view) {
    Write("** ERROR **:", ErrorMessage, true);
}

TLogger::Excerpt TLogger::GetExcerpt() const {
    std::lock_guard lock(m_Lock);
    return m_Excerpt;
}

std::filesystem::path TLogger::FileName() const {
    std::lock_guard lock(m_Lock);
    return m_FileName;
}

void TLogger::Write(std::string_view prefix, std::string_view message, bool writeToFile) {
    try {
        std::string line;
        line.reserve(prefix.size() + message.size() + 12);
        // E.g. "** ERROR **:14:03:22:disk full\r\n"; the line is built before the lock is taken,
        // so formatting never holds up other threads.
        line.append(prefix).append(LocalTimeText()).append(":").append(message).append("\r\n");
        std::lock_guard lock(m_Lock);
        ProcessLine(line);
        ++m_Excerpt.NumberOfLines;
        // One write call per line, so a line is never split and a crash loses nothing.
        if (writeToFile && m_File >= 0) {
            [[maybe_unused]] ssize_t written = ::write(m_File, line.data(), line.size());
        }
    } catch (...) {
        // Logging never interrupts its caller.
    }
}

void TLogger::ProcessLine(const std::string& line) {
    if (m_Excerpt.TopLineCount < TOP_LINES) {
        m_Excerpt.TopLine[m_Excerpt.TopLineCount++] = line;
        return;
    }
    for (int i = 1; i < BOTTOM_LINES; ++i)
        m_Excerpt.BottomLine[i - 1] = std::move(m_Excerpt.BottomLine[i]);
    m_Excerpt.BottomLine[BOTTOM_LINES - 1] = line;
}
