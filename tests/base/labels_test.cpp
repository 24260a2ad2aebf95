/*
 * Tests the labels text. ParseLabels splits UTF-16 text in either byte order into name and text
 * pairs. The lookups search the dynamic labels of the screen set before the static labels file and
 * return the requested name when neither holds it.
 */
#include "base/labels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/files.h"

namespace {

namespace fs = std::filesystem;

// UTF-16 bytes of `text` (ASCII and a few wide characters) in either byte order.
std::string Utf16(const std::u16string& text, bool bigEndian, bool mark) {
    // Each character becomes its low and high byte, swapped for big-endian, after an optional
    // 0xFEFF mark.
    std::string bytes;
    auto put = [&](char16_t c) {
        char low = static_cast<char>(c & 0xFF);
        char high = static_cast<char>(c >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    if (mark) put(0xFEFF);
    for (char16_t c : text) put(c);
    return bytes;
}

fs::path WriteFile(const std::string& name, const std::string& bytes) {
    fs::path folder = fs::temp_directory_path() / "labels_test";
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return folder / name;
}

const std::u16string SAMPLE =
    u"# comment=ignored\r\n"
    u"WINDOW_TITLE=Lumora\r\n"
    u"\r\n"
    u"no equals sign\n"
    u"  =empty name\n"
    u"   #indented comment=x\n"
    u"EQUATION=a=b\r"
    u"Caf\u00e9=\u00c9t\u00e9 \u20ac\n"
    u" SPACED =kept\n"
    u"WINDOW_TITLE=second copy";

TEST(Labels, ParsingRules) {
    std::string bytes = Utf16(SAMPLE, false, true);
    auto lines =
        ParseLabels(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // Five lines survive, and the duplicate WINDOW_TITLE is one of them. Comments, even indented
    // ones, are dropped, along with the blank line, the line without '=' and the line with an
    // empty name.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].Name, u"WINDOW_TITLE");
    // The text is split at the first '=' only, and a lone CR ends the line.
    EXPECT_EQ(lines[1].Text, u"a=b");
    EXPECT_EQ(lines[2].Text, u"\u00c9t\u00e9 \u20ac");
    EXPECT_EQ(lines[3].Name, u" SPACED ");
}

TEST(Labels, AllEncodingsReadTheSame) {
    std::string reference;
    // Little-endian with and without the mark, and big-endian with the mark, must all give the
    // same lines.
    for (auto [bigEndian, mark] : {std::pair{false, true}, {false, false}, {true, true}}) {
        std::string bytes = Utf16(SAMPLE, bigEndian, mark);
        auto lines =
            ParseLabels(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        std::string flat;
        for (const auto& line : lines)
            flat += Utf16ToUtf8(line.Name) + "\t" + Utf16ToUtf8(line.Text) + "\n";
        // The first encoding sets the reference that the others are compared with.
        if (reference.empty()) reference = flat;
        EXPECT_EQ(flat, reference) << bigEndian << mark;
    }
    EXPECT_NE(reference.find("Caf\xC3\xA9\t\xC3\x89t\xC3\xA9 \xE2\x82\xAC"), std::string::npos);
}

TEST(Labels, LookupsStaticDynamicAndMissing) {
    SetFileSourceResolver(nullptr);
    ClearLabels();
    LoadLabels(WriteFile("static.txt", Utf16(SAMPLE, false, true)).string());
    EXPECT_EQ(GetLabel("window_title"), u"Lumora");  // case ignored, first copy wins
    EXPECT_EQ(GetLabel("MISSING_KEY"), u"MISSING_KEY");
    EXPECT_EQ(GetLabel("SPACED"), u"SPACED");  // spaces around a name are significant
    EXPECT_EQ(GetLabel(" spaced "), u"kept");
    EXPECT_EQ(GetLabel("caf\xE9"), u"\u00c9t\u00e9 \u20ac");  // Windows-1252 request
    EXPECT_GE(getLabelsIndex("EQUATION"), 0);
    // A static label has an index in the static table only.
    EXPECT_EQ(getDynamicLabelsIndex("EQUATION"), -1);

    LoadDynamicLabels(
        WriteFile("level1.txt", Utf16(u"WINDOW_TITLE=Level one\nONLY_HERE=x", true, true))
            .string());
    EXPECT_EQ(GetLabel("WINDOW_TITLE"), u"Level one");
    // Dynamic labels take precedence in GetLabel, while GetLabelFromLabelFile reads only the
    // static file.
    EXPECT_EQ(GetLabelFromLabelFile("WINDOW_TITLE"), u"Lumora");
    // A screen set without a labels file keeps the previous dynamic labels.
    LoadDynamicLabels((fs::temp_directory_path() / "labels_test" / "absent.txt").string());
    EXPECT_EQ(GetLabel("ONLY_HERE"), u"x");
    // Clearing at the end keeps these labels from reaching other tests.
    ClearLabels();
}

TEST(Labels, OddBytesAndLoneSurrogatesAreHarmless) {
    const uint8_t odd[] = {0xFF, 0xFE, 'A', 0, '=', 0, 0x00, 0xD8, 'x'};
    // After the mark come 'A', '=', a lone high surrogate 0xD800, and one stray byte with no
    // partner, which is dropped.
    auto lines = ParseLabels(odd);
    ASSERT_EQ(lines.size(), 1u);
    // The lone surrogate comes out as the UTF-8 replacement character.
    EXPECT_EQ(Utf16ToUtf8(lines[0].Text), "\xEF\xBF\xBD");
}

}  // namespace
