// Plays the sample game as scripts/autoplay does (content/autoplay.input, fixed step, fixed seed,
// software back end) and checks what the run leaves: the contact sheet against a stored,
// shrunken expectation, the summary's screens and script events, and a log without errors; and
// that two runs give exactly the same frames.
//
// The expectation is the sheet shrunk 8 times (each value the average of an 8 by 8 block), so that
// small differences in glyph edges between font library versions pass while a missing item, a
// wrong screen or a transition at another frame do not. After a deliberate change of the sample
// or of the autoplay, rewrite it with LUMORA_UPDATE_EXPECTED=1 and look at the picture.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/autoplay/contact_sheet.h"

namespace {

namespace fs = std::filesystem;

constexpr int SHRINK = 8;
// Per cell of the sheet: the mean difference over all its values, and the largest one.
constexpr double MAX_MEAN_DIFFERENCE = 2.0;
constexpr int MAX_VALUE_DIFFERENCE = 48;

const fs::path INPUT = fs::path(LUMORA_SOURCE_DIR) / "content" / "autoplay.input";
const fs::path EXPECTED =
    fs::path(LUMORA_SOURCE_DIR) / "tests" / "e2e" / "expected" / "autoplay-sheet.png";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last scripted frame and a little more, as scripts/autoplay plays it.
int FramesToPlay() {
    std::istringstream lines(ReadAll(INPUT));
    std::string line;
    int last = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        last = std::max(last, std::atoi(line.c_str()));
    }
    return last + 20;
}

struct TRun {
    fs::path Folder;
    int ExitCode = -1;
    fs::path Sheet() const { return Folder / "sheet.png"; }
    std::string Summary() const { return ReadAll(Folder / "summary.txt"); }
    std::string LogText() const {
        return ReadAll(Folder / "home" / "data" / "Orvane" / "Lumora" / "lumora.log");
    }
};

// How a run is played: the content (the loose build of it, or a folder with data.pak alone),
// the input file and its length, and whether the home of the previous run of that name (its
// settings and profiles) is kept.
struct TPlay {
    std::string Application = LUMORA_APPLICATION_DIR;
    fs::path Input = INPUT;
    int Frames = FramesToPlay();
    bool KeepHome = false;
};

TRun Play(const std::string& name, const TPlay& how = {}) {
    TRun run;
    run.Folder = fs::temp_directory_path() / name;
    if (!how.KeepHome) fs::remove_all(run.Folder);
    fs::create_directories(run.Folder / "home" / "data");
    fs::create_directories(run.Folder / "home" / "run");
    chmod((run.Folder / "home" / "run").c_str(), 0700);
    const std::string command =
        "XDG_DATA_HOME=" + (run.Folder / "home" / "data").string() +
        " XDG_RUNTIME_DIR=" + (run.Folder / "home" / "run").string() + " " + LUMORA_BINARY +
        " --headless --data " + how.Application + " --fixed-step 20 --seed 1 --frames " +
        std::to_string(how.Frames) + " --input " + how.Input.string() + " --contact-sheet " +
        run.Sheet().string() + " --summary " + (run.Folder / "summary.txt").string() +
        " WINDOW SOFTWARE >" + (run.Folder / "out.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TRgbImage LoadPng(const fs::path& path) {
    TRgbImage image;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) return image;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    if (rgb == nullptr) return image;
    image.Width = rgb->w;
    image.Height = rgb->h;
    image.Pixels.resize(static_cast<size_t>(rgb->w) * rgb->h * 3);
    for (int y = 0; y < rgb->h; ++y) {
        const auto* row =
            static_cast<const uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
        std::copy(row, row + rgb->w * 3,
                  image.Pixels.begin() + static_cast<ptrdiff_t>(y) * rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return image;
}

TRgbImage Shrunk(const TRgbImage& image) {
    return ResizeRgb(image.Pixels, image.Width, image.Height, image.Width / SHRINK,
                     image.Height / SHRINK);
}

// Differences of one cell (number `cell`, from 1) between two shrunken sheets.
struct TCellDifference {
    double Mean = 0;
    int Largest = 0;
};

TCellDifference CompareCell(const TRgbImage& a, const TRgbImage& b, int cell) {
    const int column = (cell - 1) % TContactSheet::COLUMNS;
    const int row = (cell - 1) / TContactSheet::COLUMNS;
    const int left =
        (TContactSheet::GAP + column * (TContactSheet::CELL_WIDTH + TContactSheet::GAP)) / SHRINK;
    const int top =
        (TContactSheet::GAP + row * (TContactSheet::CELL_HEIGHT + TContactSheet::GAP)) / SHRINK;
    const int width = TContactSheet::CELL_WIDTH / SHRINK;
    const int height = TContactSheet::CELL_HEIGHT / SHRINK;
    TCellDifference difference;
    int64_t sum = 0;
    for (int y = top; y < top + height && y < a.Height; ++y) {
        for (int x = left * 3; x < (left + width) * 3 && x < a.Width * 3; ++x) {
            const size_t at = static_cast<size_t>(y) * a.Width * 3 + x;
            const int d = std::abs(int{a.Pixels[at]} - int{b.Pixels[at]});
            sum += d;
            difference.Largest = std::max(difference.Largest, d);
        }
    }
    difference.Mean = static_cast<double>(sum) / (width * height * 3);
    return difference;
}

class Autoplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { SDL_Init(0); }
    static void TearDownTestSuite() { SDL_Quit(); }
};

TEST_F(Autoplay, PlaysTheSampleThroughWithoutErrorsAndShowsTheExpectedFrames) {
    const TRun run = Play("autoplay");
    ASSERT_EQ(run.ExitCode, 0) << ReadAll(run.Folder / "out.txt");
    const std::string summary = run.Summary();
    const std::string log = run.LogText();

    EXPECT_NE(summary.find("Errors logged: 0\n"), std::string::npos) << summary;
    EXPECT_EQ(log.find("** ERROR **"), std::string::npos) << log;
    EXPECT_EQ(summary.find("was never shown"), std::string::npos) << summary;
    // The way through: title, the farmyard, the barn behind its door and back out, the meadow
    // and its pond, and home to the farm.
    for (const char* expected :
         {": title\n", ": game AUNTS_FARM location 0\n", ": game AUNTS_FARM location 1\n",
          "ONPHOTO key\n", "ONPHOTO apple\n", "ONPHOTO barn_door\n", "ONPHOTO lantern\n",
          "ONPHOTO lens\n", "ONPHOTO footprints\n", "ONPHOTO back_to_yard\n",
          ": game MEADOW location 0\n", ": game MEADOW location 1\n", "ONPHOTO flower\n",
          "ONPHOTO gate_home\n", "ONSCREENSETUNLOAD gate_home\n"}) {
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
    }
    EXPECT_NE(log.find("Item clicked: barn_door"), std::string::npos);
    EXPECT_NE(log.find("Contact sheet written:"), std::string::npos);

    // The game was saved at the exit: the player's profile holds a whole save with a copy of
    // each screen set visited, and it is the save a next start would load.
    const fs::path profile =
        run.Folder / "home" / "data" / "Orvane" / "Lumora" / "profile" / "Player";
    for (const char* file : {"progress.save", "progress.manifest", "Farm.level", "Meadow.level"}) {
        EXPECT_TRUE(fs::is_regular_file(profile / file)) << file;
    }
    const fs::path check = run.Folder / "save-check.json";
    ASSERT_EQ(std::system((std::string(LUMORA_TOOL) + " save check " + profile.string() + " >" +
                           check.string() + " 2>&1")
                              .c_str()),
              0)
        << ReadAll(check);
    EXPECT_NE(ReadAll(check).find("\"loads\": \"current\""), std::string::npos) << ReadAll(check);

    const TRgbImage sheet = LoadPng(run.Sheet());
    ASSERT_GT(sheet.Width, 0) << run.Sheet();
    const TRgbImage shrunk = Shrunk(sheet);
    if (std::getenv("LUMORA_UPDATE_EXPECTED") != nullptr) {
        std::string error;
        ASSERT_TRUE(WriteContactSheetPng(shrunk, EXPECTED.string(), error)) << error;
        GTEST_SKIP() << "expectation rewritten: " << EXPECTED;
    }
    const TRgbImage expected = LoadPng(EXPECTED);
    ASSERT_EQ(expected.Width, shrunk.Width)
        << "the sheet has another number of frames than " << EXPECTED;
    ASSERT_EQ(expected.Height, shrunk.Height) << EXPECTED;
    const int cells = (sheet.Width / (TContactSheet::CELL_WIDTH + TContactSheet::GAP)) *
                      (sheet.Height / (TContactSheet::CELL_HEIGHT + TContactSheet::GAP));
    // A failing sheet is kept beside the test (the scratch folder goes at exit) to be looked at.
    const fs::path kept = fs::current_path() / "autoplay-sheet-failed.png";
    const std::string advice =
        ", see " + kept.string() +
        " (after a deliberate change of the sample or the autoplay: LUMORA_UPDATE_EXPECTED=1 "
        "build/e2e_tests --gtest_filter='Autoplay.*Expected*' rewrites the expectation)";
    for (int cell = 1; cell <= cells; ++cell) {
        const TCellDifference difference = CompareCell(shrunk, expected, cell);
        EXPECT_LE(difference.Mean, MAX_MEAN_DIFFERENCE) << "cell " << cell << advice;
        EXPECT_LE(difference.Largest, MAX_VALUE_DIFFERENCE) << "cell " << cell << advice;
    }
    std::error_code ignored;
    if (HasFailure())
        fs::copy_file(run.Sheet(), kept, fs::copy_options::overwrite_existing, ignored);
}

// The second run reads everything from data.pak, extracting while the loading thread decodes:
// the same frames, and no picture lost to the other thread's extracts.
TEST_F(Autoplay, TwoRunsGiveTheSameFramesAndTheSameSummary) {
    const fs::path packed = fs::temp_directory_path() / "packed";
    fs::create_directories(packed);
    fs::copy_file(LUMORA_PACKED_CONTENT, packed / "data.pak");
    const TRun first = Play("first");
    const TRun second = Play("second", {.Application = packed.string()});
    ASSERT_EQ(first.ExitCode, 0);
    ASSERT_EQ(second.ExitCode, 0);
    const TRgbImage a = LoadPng(first.Sheet());
    const TRgbImage b = LoadPng(second.Sheet());
    ASSERT_GT(a.Width, 0);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_TRUE(a.Pixels == b.Pixels) << "compare " << first.Sheet() << " and " << second.Sheet();
    // The same but for where each run wrote its sheet.
    std::string summary = first.Summary();
    const std::string folder = first.Folder.string();
    summary.replace(summary.find(folder), folder.size(), second.Folder.string());
    EXPECT_EQ(summary, second.Summary());
    EXPECT_NE(summary.find("Errors logged: 0\n"), std::string::npos) << summary;
}

// A second start continues the saved game: the title's click leads back into the farmyard
// where the autoplay ended, and the farm's screen-set load event runs again, so that what its
// scripts make at load (the barn door's dust) is there as in the first run.
TEST_F(Autoplay, ASecondStartContinuesTheSavedGameWhereItWasLeft) {
    const TRun first = Play("continued");
    ASSERT_EQ(first.ExitCode, 0) << ReadAll(first.Folder / "out.txt");
    const fs::path input = first.Folder / "continue.input";
    std::ofstream(input) << "380 click 512 384\n470 snap\n";
    const TRun second = Play("continued", {.Input = input, .Frames = 480, .KeepHome = true});
    ASSERT_EQ(second.ExitCode, 0) << ReadAll(second.Folder / "out.txt");
    const std::string summary = second.Summary();
    EXPECT_NE(summary.find("Errors logged: 0\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(": game AUNTS_FARM location 0\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("ONSCREENSETLOAD barn_door\n"), std::string::npos) << summary;
    const std::string log = second.LogText();
    EXPECT_NE(log.find("Profile Player loaded from its save"), std::string::npos) << log;
}

}  // namespace
