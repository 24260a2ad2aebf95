/*
 * Tests TIniFile, an in-memory ini document read from text or from a file. Lookups ignore the case
 * of section and key names and take the first match. Writes edit the document in place while
 * keeping comments and order. ToText writes the document out with CRLF line ends, so that it reads
 * back to the same contents.
 */
#include "base/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(IniFile, PrivateProfileReading) {
    TIniFile ini = TIniFile::FromText(
        "\xEF\xBB\xBF; comment\r\n"
        "[Setup]\r\n"
        "  Fullscreen = 0 \r\n"
        "RenderingDriver=\"opengl\"\n"
        "Title=a=b\n"
        "no equals sign here\n"
        "Gamma=1.5\n"
        "Broken=12x\n"
        "Fullscreen=1\n"
        "[setup]\n"
        "Other=ignored, the first section of a name wins\n"
        "[Empty\n"
        "Key=v\n");
    // The leading byte-order mark is skipped, and section names match regardless of case.
    EXPECT_TRUE(ini.SectionExists("SETUP"));
    EXPECT_FALSE(ini.ReadBool("setup", "fullscreen", true));  // first key of a name wins
    // Spaces around keys and values are trimmed and surrounding double quotes are removed; a line
    // splits at its first '=' only.
    EXPECT_EQ(ini.ReadString("Setup", "RenderingDriver", ""), "opengl");
    EXPECT_EQ(ini.ReadString("Setup", "Title", ""), "a=b");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Setup", "Gamma", 1.0), 1.5);
    // "12x" does not parse as a whole number, so the default comes back, as it does for a missing
    // key.
    EXPECT_EQ(ini.ReadInteger("Setup", "Broken", 60), 60);
    EXPECT_EQ(ini.ReadInteger("Setup", "Missing", 60), 60);
    // The second "[setup]" header is ignored along with its keys.
    EXPECT_EQ(ini.ReadString("Setup", "Other", "none"), "none");
    // A header without its closing bracket still opens a section, named by the rest of the line.
    EXPECT_EQ(ini.ReadString("Empty", "Key", ""), "v");
    // ReadSection lists key names in file order, duplicates included; the line without '=' is not
    // a key.
    EXPECT_EQ(ini.ReadSection("Setup"),
              (std::vector<std::string>{"Fullscreen", "RenderingDriver", "Title", "Gamma", "Broken",
                                        "Fullscreen"}));
}

TEST(IniFile, WritesKeepOrderCommentsAndRoundTrip) {
    TIniFile ini = TIniFile::FromText("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    ini.WriteInteger("a", "X", 5);
    ini.WriteString("A", "z", "new");
    ini.WriteBool("C", "flag", true);
    ini.WriteFloat("C", "gamma", 0.25);
    // The existing x is updated in place through a differently cased section name. The new z goes
    // after the last key of A, ahead of the blank line. The new section C is appended at the end.
    EXPECT_EQ(
        ini.ToText(),
        "; keep me\r\n[A]\r\nx=5\r\nz=new\r\n\r\n[B]\r\ny=2\r\n[C]\r\nflag=1\r\ngamma=0.25\r\n");
    ini.DeleteKey("B", "y");
    // Deletion matches section names without regard to case too.
    ini.EraseSection("a");
    TIniFile reread = TIniFile::FromText(ini.ToText());
    EXPECT_FALSE(reread.SectionExists("A"));
    EXPECT_FALSE(reread.ValueExists("B", "y"));
    EXPECT_TRUE(reread.ReadBool("C", "flag", false));
}

TEST(IniFile, WrittenValuesReadBackUnchanged) {
    TIniFile ini;
    const std::string values[] = {"  padded ", "\"quoted\"", "'single'", "a\"b", "\"", ""};
    // Outer spaces, quote characters and the empty string must all survive a write and a read.
    for (size_t i = 0; i < std::size(values); ++i)
        ini.WriteString("S", "k" + std::to_string(i), values[i]);
    // A value holding line breaks must not turn into lines of its own.
    ini.WriteString("S", "broken", "one\r\n[Injected]\nx=1");
    TIniFile reread = TIniFile::FromText(ini.ToText());
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(reread.ReadString("S", "k" + std::to_string(i), "?"), values[i]) << values[i];
    }
    EXPECT_FALSE(reread.SectionExists("Injected"));
}

// Every section with its entries, in file order: what a reader of the file can see.
std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Contents(
    const TIniFile& ini) {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> all;
    for (const std::string& section : ini.ReadSections())
        all.emplace_back(section, ini.ReadSectionValues(section));
    return all;
}

TEST(IniFile, WhatIsReadIsWrittenSoThatItReadsBackTheSame) {
    const std::string cases[] = {
        // An editor's mark followed by a line that starts with a second one.
        "\xEF\xBB\xBF\xEF\xBB\xBF[\r\n[]\r\nk=v\r\n",
        "\xEF\xBB\xBF\xEF\xBB\xBF[Setup]\r\nk=v\r\n",
        "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[Setup]\nk=v\n[Setup]\nk=w\n",
        "\xEF\xBB\xBF[Setup]\r\nk=v\r\n",
        "[Setup]\r\n\xEF\xBB\xBF[Other]\r\nk=v\r\n",
    };
    for (const std::string& text : cases) {
        const TIniFile ini = TIniFile::FromText(text);
        const TIniFile reread = TIniFile::FromText(ini.ToText());
        // Both checks matter: the contents must match, and a second ToText must repeat the first
        // text exactly.
        EXPECT_EQ(Contents(reread), Contents(ini)) << testing::PrintToString(text);
        EXPECT_EQ(reread.ToText(), ini.ToText()) << testing::PrintToString(text);
    }
}

TEST(IniFile, FileRoundTripAndMissingFile) {
    fs::path folder = fs::temp_directory_path() / "ini_test";
    fs::create_directories(folder);
    fs::path path = folder / "Settings.ini";
    fs::remove(path);
    // A file that does not exist reads as an empty document.
    TIniFile missing(path.string());
    EXPECT_TRUE(missing.ReadSections().empty());
    missing.WriteString("Setup", "Resolution", "800X600");
    ASSERT_TRUE(missing.UpdateFile());
    TIniFile reread(path.string());
    EXPECT_EQ(reread.ReadString("setup", "resolution", ""), "800X600");
    // UpdateFile leaves no file with the .tmp suffix beside its target.
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    TIniFile unwritable("/nonexistent-folder/x.ini");
    unwritable.WriteString("A", "b", "c");
    // A folder that does not exist makes UpdateFile return false.
    EXPECT_FALSE(unwritable.UpdateFile());
}

}  // namespace
