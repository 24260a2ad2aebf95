#pragma once
// The process-wide log: one text file, created anew at every start, plus an in-memory excerpt
// (the first 30 lines and the 12 most recent) that the crash dialog shows. Every operation is
// safe from any thread and never throws.

#include <array>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

class TLogger {
  public:
    static constexpr int TOP_LINES = 30;
    static constexpr int BOTTOM_LINES = 12;

    TLogger() = default;
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // Opens (truncating) the log file. Until this is called lines reach only the excerpt;
    // a failure is swallowed and later writes go nowhere.
    void Create(const std::filesystem::path& vFileName);
    // The per-user data folder's "lumora.log" (Orvane/Lumora/ under $XDG_DATA_HOME), or the
    // executable's folder when there is none.
    static std::filesystem::path DefaultFileName();
    // Closes the file; further lines reach only the excerpt.
    void Close();

    // `Location` names the calling stage for the reader of the code; it is not written.
    void LogStatus(std::string_view StatusMessage, std::string_view Location = {});
    void LogWarning(std::string_view WarningMessage, std::string_view Location = {});
    void LogError(std::string_view ErrorMessage, std::string_view Location = {});

    struct Excerpt {
        int NumberOfLines = 0;
        int TopLineCount = 0;
        std::array<std::string, TOP_LINES> TopLine;
        std::array<std::string, BOTTOM_LINES> BottomLine;
    };
    // A consistent copy of the excerpt, for the crash dialog.
    Excerpt GetExcerpt() const;
    std::filesystem::path FileName() const;

  private:
    void Write(std::string_view prefix, std::string_view message, bool writeToFile);
    void ProcessLine(const std::string& line);

    mutable std::mutex m_Lock;
    int m_File = -1;
    std::filesystem::path m_FileName;
    Excerpt m_Excerpt;
};

extern TLogger Log;
