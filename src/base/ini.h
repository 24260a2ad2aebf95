#pragma once
// INI files of the private-profile kind: "[section]" lines, then "key=value" lines. Section and
// key names match without regard to case (Windows-1252 fold); the first section and the first key
// of a name win; surrounding spaces and one pair of matching quotes around a value are dropped;
// lines starting with ";" and lines without "=" are kept as they are but never read as keys.
// Booleans read as integers (0 false, anything else true) and are written as "1"/"0"; reals use
// "." as the decimal separator. Values that do not parse give the caller's default.
//
// Reading never fails: a missing or unreadable file is an empty INI. Writes change the memory
// copy; UpdateFile stores it (through a temporary file renamed over the old one).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TIniFile {
  public:
    TIniFile() = default;
    // Reads `vFileName` when it exists; UpdateFile writes back to it.
    explicit TIniFile(std::string vFileName);

    static TIniFile FromText(std::string_view text);
    void Parse(std::string_view text);
    std::string ToText() const;

    const std::string& FileName() const { return m_FileName; }
    // Writes the file; false (and a logged error) when that fails.
    bool UpdateFile() const;
    bool SaveAs(const std::string& vFileName) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // Key names of a section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    long long ReadInteger(std::string_view section, std::string_view key,
                          long long defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long long value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value);

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

  private:
    struct Line {
        bool IsEntry = false;
        std::string Key;    // entries
        std::string Value;  // entries
        std::string Raw;    // other lines, kept verbatim
    };
    struct Section {
        std::string Name;
        std::vector<Line> Lines;
    };

    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    const Line* FindEntry(std::string_view section, std::string_view key) const;

    std::string m_FileName;
    std::vector<Line> m_Preamble;  // lines before the first section
    std::vector<Section> m_Sections;
};
