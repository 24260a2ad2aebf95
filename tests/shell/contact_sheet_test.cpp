// The contact sheet's pixels and the run summary's text.

#include "shell/autoplay/contact_sheet.h"

#include <gtest/gtest.h>

#include "shell/autoplay/run_summary.h"

namespace {

std::vector<uint8_t> Flat(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {r, g, b});
    return pixels;
}

const uint8_t* At(const TRgbImage& image, int x, int y) {
    return image.Pixels.data() + (static_cast<size_t>(y) * image.Width + x) * 3;
}

TEST(ContactSheet, ResizingAveragesAreasAndKeepsFlatColoursExact) {
    // A 4 by 2 picture, left half black, right half white, becomes two pixels.
    std::vector<uint8_t> halves = Flat(4, 2, 0, 0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            for (int c = 0; c < 3; ++c) halves[(y * 4 + x) * 3 + c] = 255;
    TRgbImage small = ResizeRgb(halves, 4, 2, 2, 1);
    EXPECT_EQ(At(small, 0, 0)[0], 0);
    EXPECT_EQ(At(small, 1, 0)[0], 255);
    // A checker of 0 and 255 averages to the middle, rounded.
    TRgbImage mixed = ResizeRgb(halves, 4, 2, 1, 1);
    EXPECT_EQ(At(mixed, 0, 0)[1], 128);
    // 1024 by 768 into a cell, an odd size, and stretched: a flat colour stays itself.
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{333, 251}, std::pair{3, 2}}) {
        TRgbImage cell = ResizeRgb(Flat(w, h, 10, 200, 77), w, h, 256, 192);
        ASSERT_EQ(cell.Pixels.size(), 256u * 192 * 3);
        EXPECT_EQ(At(cell, 255, 191)[1], 200) << w << "x" << h;
        EXPECT_EQ(At(cell, 0, 0)[2], 77) << w << "x" << h;
    }
    // Bytes that do not match the size give a black cell, never a read past them.
    TRgbImage bad = ResizeRgb(Flat(2, 2, 9, 9, 9), 100, 100, 8, 8);
    EXPECT_EQ(At(bad, 7, 7)[0], 0);
}

TEST(ContactSheet, CellsFillRowsOfFourAndCarryTheirNumbers) {
    struct Case {
        int frames, width, height;
    } cases[] = {{1, 4 + 260, 4 + 196}, {4, 4 + 4 * 260, 4 + 196}, {5, 4 + 4 * 260, 4 + 2 * 196}};
    for (const Case& c : cases) {
        TContactSheet sheet;
        for (int i = 0; i < c.frames; ++i) sheet.AddFrame(Flat(64, 48, 0, 0, 200), 64, 48);
        TRgbImage image = sheet.Compose();
        EXPECT_EQ(image.Width, c.width) << c.frames;
        EXPECT_EQ(image.Height, c.height) << c.frames;
    }
    TContactSheet sheet;
    for (int i = 0; i < 12; ++i) sheet.AddFrame(Flat(64, 48, 0, 0, 200), 64, 48);
    TRgbImage image = sheet.Compose();
    // Cell 12 (last row, last column): blue away from its plate, a black plate with white
    // strokes at its corner, grey between the cells.
    const int x = 4 + 3 * 260;
    const int y = 4 + 2 * 196;
    EXPECT_EQ(At(image, x + 200, y + 150)[2], 200);
    EXPECT_EQ(At(image, x + 1, y + 1)[0], 0);
    int white = 0;
    for (int py = y; py < y + 27; ++py)
        for (int px = x; px < x + 40; ++px) white += At(image, px, py)[0] == 255;
    EXPECT_GT(white, 2 * 9 * 5) << "two digits drawn";
    EXPECT_EQ(At(image, 1, 1)[0], At(image, x - 2, y + 100)[0]) << "the same gap colour";
    EXPECT_EQ(TContactSheet().Compose().Width, 0);
}

TEST(RunSummary, ListsScreensEventsCellsAndLoggedProblemsWithoutTimes) {
    TRunSummary summary;
    summary.NoteScreen(0, "loading");
    summary.NoteScreen(1, "loading");
    summary.NoteScreen(251, "title");
    summary.NoteEvent(500, "ONPHOTO", "key");
    summary.NoteSnap(60, "loading");
    summary.NoteMissedSnap(9000);
    const std::string log =
        "12:00:01:Starting Application\r\n"
        "== WARNING ==:12:00:02:No audio device\r\n"
        "** ERROR **:12:00:03:Screenshot failed: x: y\r\n"
        "** ERROR **:no time here\n";
    const std::string text = summary.Text(log, 920, "sheet.png");
    for (const char* expected :
         {"Screens visited: 2\n  frame 0: loading\n  frame 251: title\n",
          "Events raised: 1\n  frame 500: ONPHOTO key\n",
          "Contact sheet: sheet.png\n  1: frame 60, loading\n", "  frame 9000 was never shown\n",
          "Warnings logged: 1\n  WARNING: No audio device\n",
          "Errors logged: 2\n  ERROR: Screenshot failed: x: y\n  ERROR: no time here\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

TEST(RunSummary, EventsBeyondTheListedOnesAreCounted) {
    TRunSummary summary;
    for (int i = 0; i < 600; ++i) summary.NoteEvent(i, "ONMOUSEOVER", "hen");
    const std::string text = summary.Text("", 600, "");
    EXPECT_NE(text.find("Events raised: 600\n"), std::string::npos);
    EXPECT_NE(text.find("  ... and 100 more\n"), std::string::npos);
    EXPECT_NE(text.find("Contact sheet: none\n"), std::string::npos);
}

}  // namespace
