/*
 * Stores an INI file as lines grouped into a preamble and an ordered list of sections. Comments,
 * blank lines and other non-entry text are kept verbatim, so a read-modify-write round trip
 * changes only the entries touched. Parse splits text into those lines, and ToText rebuilds it
 * with CRLF endings, quoting values that would not otherwise read back the same. Lookups scan
 * sections and then lines in order and stop at the first case-insensitive match. Saving writes a
 * temporary sibling file, flushes it and renames it over the target.
 */
#include "base/ini.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"

namespace {

constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";

// Strips one pair only, and only when both ends carry the same quote character: 'a' gives a, while
// a value opening with ' and closing with " is returned unchanged.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The stored form of a value: quoted when reading would otherwise change it (spaces at either
// end, or a pair of quotes of its own), so that what is written reads back the same.
std::string StoredValue(const std::string& value) {
    if (value.empty()) return value;
    bool padded = static_cast<unsigned char>(value.front()) <= 32 ||
                  static_cast<unsigned char>(value.back()) <= 32;
    // Example: a value of "x" with its own quotes unquotes to a shorter string, so it is stored as
    // ""x"", which Unquote turns back into "x"; a value with a leading space is stored inside
    // quotes.
    if (padded || Unquote(value).size() != value.size()) return '"' + value + '"';
    return value;
}

// A value never spans lines: a line break in it would start a new key.
std::string OneLine(std::string_view value) {
    std::string line(value);
    for (char& c : line) {
        // Line breaks are replaced rather than removed, so the value keeps its length.
        if (c == '\r' || c == '\n') c = ' ';
    }
    return line;
}

// Writes `text` whole to `path` through a sibling temporary file, so a crash never leaves half.
bool WriteWhole(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    // O_NOFOLLOW makes the open fail if the temporary name is a symbolic link; an existing
    // temporary file is truncated.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const char* data = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left > 0 && ok) {
        ssize_t put = ::write(fd, data, left);
        // A write interrupted by a signal is retried; a zero or failed write ends the loop with ok
        // false.
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) {
            data += put;
            left -= static_cast<size_t>(put);
        }
    }
    // The data is flushed before the rename, so the final name is never pointed at unflushed
    // content; a failing close also counts as failure.
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // rename replaces the target in one step; on any failure the temporary file is removed and the
    // original file stays as it was.
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

TIniFile::TIniFile(std::string vFileName) : m_FileName(std::move(vFileName)) {
    // Binary mode keeps CR bytes for Parse to handle itself. A missing file leaves the object
    // empty but keeps the name, so UpdateFile creates the file.
    std::ifstream in(ToNativePath(m_FileName), std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    Parse(text.str());
}

TIniFile TIniFile::FromText(std::string_view text) {
    TIniFile ini;
    ini.Parse(text);
    return ini;
}

void TIniFile::Parse(std::string_view text) {
    // Parse replaces all content, so calling it twice does not merge the two texts.
    m_Preamble.clear();
    m_Sections.clear();
    // A UTF-8 mark left by an editor would otherwise become part of the first name.
    if (text.starts_with(UTF8_MARK)) text.remove_prefix(UTF8_MARK.size());
    std::vector<Line>* target = &m_Preamble;
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view raw = text.substr(0, end);
        // Line ends may be CRLF, a lone CR or a lone LF: "a\rb\nc" yields the three lines a, b and
        // c.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        if (text.substr(0, 2) == "\r\n") {
            text.remove_prefix(2);
        } else if (!text.empty()) {
            text.remove_prefix(1);
        }

        std::string_view line = lumora::Trim(raw);
        if (!line.empty() && line.front() == '[') {
            // Example: "[ Main ] x" gives close 7 and the name " Main ", trimmed to "Main";
            // without a ']' the rest of the line after '[' is the name. Text after ']' is dropped.
            size_t close = line.find(']');
            std::string_view name =
                line.substr(1, close == std::string_view::npos ? close : close - 1);
            // Duplicate section names each get their own Section, but lookups only ever see the
            // first of them.
            m_Sections.push_back({std::string(lumora::Trim(name)), {}});
            target = &m_Sections.back().Lines;
            continue;
        }
        size_t equals = line.find('=');
        // A line is an entry only when it has an '=' and does not start with ';'. A leading '='
        // gives an entry with an empty key. Everything else, blank lines included, is kept as raw,
        // untrimmed text.
        if (line.empty() || line.front() == ';' || equals == std::string_view::npos) {
            target->push_back({false, {}, {}, std::string(raw)});
            continue;
        }
        // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
        std::string_view value = Unquote(lumora::Trim(line.substr(equals + 1)));
        target->push_back(
            {true, std::string(lumora::Trim(line.substr(0, equals))), std::string(value), {}});
    }
}

std::string TIniFile::ToText() const {
    std::string text;
    auto appendLines = [&text](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            // Raw lines are written back exactly; entries are rebuilt from key and value, so any
            // spacing around '=' in the original is not kept.
            text += line.IsEntry ? line.Key + "=" + StoredValue(line.Value) : line.Raw;
            text += "\r\n";
        }
    };
    appendLines(m_Preamble);
    for (const Section& section : m_Sections) {
        // Section headers are rebuilt from the stored name, after the preamble.
        text += "[" + section.Name + "]\r\n";
        appendLines(section.Lines);
    }
    // Reading drops one leading mark; a text that starts with one of its own gets a second, so
    // the first line reads back as it was instead of turning into a section of its own.
    if (text.starts_with(UTF8_MARK)) text.insert(0, UTF8_MARK);
    return text;
}

bool TIniFile::UpdateFile() const {
    return SaveAs(m_FileName);
}

bool TIniFile::SaveAs(const std::string& vFileName) const {
    // A NUL byte would end the path early and write over another file.
    if (vFileName.find('\0') != std::string::npos) errno = EINVAL;
    if (vFileName.empty() || vFileName.find('\0') != std::string::npos ||
        !WriteWhole(ToNativePath(vFileName), ToText())) {
        Log.LogError("Cannot write " + vFileName + ",error code:" + std::to_string(errno),
                     "TIniFile");
        return false;
    }
    return true;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
    for (const Section& section : m_Sections) {
        // Linear scan; the first section whose name matches wins.
        if (lumora::SameText(section.Name, name)) return &section;
    }
    return nullptr;
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
    for (Section& section : m_Sections) {
        if (lumora::SameText(section.Name, name)) return &section;
    }
    return nullptr;
}

const TIniFile::Line* TIniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) return nullptr;
    for (const Line& line : found->Lines) {
        // The same rule holds inside a section: a duplicated key resolves to its first occurrence.
        if (line.IsEntry && lumora::SameText(line.Key, key)) return &line;
    }
    return nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& section : m_Sections) names.push_back(section.Name);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    // Keys come from ReadSectionValues, so order and duplicates match that list.
    for (const auto& [key, value] : ReadSectionValues(section)) keys.push_back(key);
    return keys;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> values;
    const Section* found = FindSection(section);
    if (found == nullptr) return values;
    for (const Line& line : found->Lines) {
        if (line.IsEntry) values.emplace_back(line.Key, line.Value);
    }
    return values;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const Line* entry = FindEntry(section, key);
    return entry != nullptr ? entry->Value : std::string(defaultValue);
}

long long TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                long long defaultValue) const {
    const Line* entry = FindEntry(section, key);
    if (entry == nullptr) return defaultValue;
    // A value that does not parse falls back to the default, just as a missing key does.
    return lumora::ParseInteger(entry->Value).value_or(defaultValue);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default passes through as 1 or 0. A stored "2" reads true, and a stored "abc" gives the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key,
                           double defaultValue) const {
    const Line* entry = FindEntry(section, key);
    if (entry == nullptr) return defaultValue;
    return lumora::ParseFloat(entry->Value).value_or(defaultValue);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section* found = FindSection(section);
    // A missing section is appended at the end of the file under the name as given.
    if (found == nullptr) {
        m_Sections.push_back({std::string(section), {}});
        found = &m_Sections.back();
    }
    for (Line& line : found->Lines) {
        // Only the first matching entry changes; later duplicates keep their values.
        if (line.IsEntry && lumora::SameText(line.Key, key)) {
            line.Value = OneLine(value);
            return;
        }
    }
    // New keys go after the section's last entry, ahead of any trailing blank lines.
    auto at = found->Lines.end();
    // Example: the lines [a=1, blank, blank] receive b=2 at index 1, giving [a=1, b=2, blank,
    // blank]. A trailing comment line stops the walk, so the new key lands after the comment.
    while (at != found->Lines.begin() && !std::prev(at)->IsEntry &&
           lumora::Trim(std::prev(at)->Raw).empty()) {
        --at;
    }
    found->Lines.insert(at, {true, OneLine(key), OneLine(value), {}});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, lumora::FormatFloat(value));
}

void TIniFile::EraseSection(std::string_view section) {
    // Removes every section with that name, not only the first.
    std::erase_if(m_Sections, [section](const Section& found) {
        return lumora::SameText(found.Name, section);
    });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* found = FindSection(section);
    if (found == nullptr) return;
    // Removes every matching entry, so duplicates disappear too; a missing section leaves
    // everything unchanged.
    std::erase_if(found->Lines, [key](const Line& line) {
        return line.IsEntry && lumora::SameText(line.Key, key);
    });
}
