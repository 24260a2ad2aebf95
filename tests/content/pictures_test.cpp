/*
 * Builds a small manifest of pictures once for the whole suite, then checks the written files by
 * loading them with SDL_image. SetUpTestSuite writes the fixture into one temporary source folder,
 * builds it into another and keeps the report. Every test reads that shared report and output, so
 * each one relies on the setup having run first. Load converts each picture to RGBA32 so that
 * AlphaAt can read a pixel's fourth byte as its alpha.
 */
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <memory>

#include "temp_folder.h"
#include "tools/content/content_build.h"

namespace {

namespace fs = std::filesystem;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Returns null if SDL_image cannot read the file. The converted copy has four bytes per pixel in
// R, G, B, A order, whatever the file's own format, and the first surface is freed when the
// function returns.
Picture Load(const fs::path& file) {
    Picture loaded(IMG_Load(file.c_str()));
    if (!loaded) return nullptr;
    return Picture(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

// Rows are pitch bytes apart, which may be more than width times four. For x 1, y 3 this reads
// byte 7 of row 3.
uint8_t AlphaAt(const Picture& picture, int x, int y) {
    auto* row = static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch;
    return row[x * 4 + 3];
}

// One entry of each picture style the sample content relies on, plus the failures a content
// author is likely to make.
constexpr const char* FIXTURE = R"({"entries": [
    {"name": "data\\cursors\\Pointer.png", "make": "picture", "style": "cursor",
     "shape": "pointer", "size": [26, 35]},
    {"name": "data\\cursors\\hand\\0.png", "make": "picture", "style": "cursor",
     "shape": "hand", "size": [38, 41]},
    {"name": "data\\panel.png", "make": "picture", "style": "card", "size": [200, 160],
     "alpha": true, "title": "Loading", "window": [80, 20]},
    {"name": "data\\Art\\logo.jpg", "make": "picture", "style": "card", "size": [320, 240],
     "title": "LOGO", "lines": ["placeholder"]},
    {"name": "data\\zero.png", "make": "picture", "style": "solid", "size": [0, 4]},
    {"name": "data\\odd.png", "make": "picture", "style": "sparkly", "size": [4, 4]},
    {"name": "data\\odd.bmp", "make": "picture", "style": "solid", "size": [4, 4]},
    {"name": "data\\strange.png", "make": "picture", "style": "cursor", "shape": "star",
     "size": [8, 8]}
]})";

// The members are static, so the build runs once and all tests share its result.
class Pictures : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        source_ = std::make_unique<TempFolder>();
        output_ = std::make_unique<TempFolder>();
        source_->Write("manifest.json", FIXTURE);
        report_ = content::BuildContent(Options(output_->Path()));
    }
    static void TearDownTestSuite() {
        source_.reset();
        output_.reset();
    }

    // Uses source_, so it is only valid after SetUpTestSuite has created that folder.
    static content::BuildOptions Options(const fs::path& output) {
        content::BuildOptions options;
        options.sourceDir = source_->Path();
        options.outputDir = output;
        return options;
    }

    static std::unique_ptr<TempFolder> source_, output_;
    static content::BuildReport report_;
};
std::unique_ptr<TempFolder> Pictures::source_, Pictures::output_;
content::BuildReport Pictures::report_;

TEST_F(Pictures, ReportsEachBadEntryByNameAndBuildsTheRest) {
    // Four entries fail (a zero width, an unknown style, a .bmp name, an unknown cursor shape) and
    // the other four are built.
    EXPECT_EQ(report_.made, 4);
    ASSERT_EQ(report_.errors.size(), 4u);
    // rfind at position 0 tests for a prefix: the message must begin with the entry's name and
    // then the field.
    EXPECT_EQ(report_.errors[0].rfind("data\\zero.png: field \"size\"", 0), 0u);
    EXPECT_NE(report_.errors[1].find("unknown picture style \"sparkly\""), std::string::npos);
    EXPECT_NE(report_.errors[2].find("unsupported picture extension"), std::string::npos);
    EXPECT_NE(report_.errors[3].find("unknown cursor shape \"star\""), std::string::npos);
}

TEST_F(Pictures, CursorsPutTheirHotSpotWhereTheEngineExpectsIt) {
    auto pointer = Load(output_->Path() / "data/cursors/Pointer.png");
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->w, 26);
    EXPECT_EQ(pointer->h, 35);
    // The tip sits at the top-left corner; the far corners stay fully transparent.
    EXPECT_GT(AlphaAt(pointer, 0, 0), 60) << "the tip is the top-left corner";
    EXPECT_GT(AlphaAt(pointer, 1, 3), 200);
    EXPECT_EQ(AlphaAt(pointer, 25, 0), 0);
    EXPECT_EQ(AlphaAt(pointer, 0, 34), 0);

    auto hand = Load(output_->Path() / "data/cursors/hand/0.png");
    ASSERT_TRUE(hand);
    EXPECT_GT(AlphaAt(hand, 4, 7), 200) << "the fingertip is at 4, 7";
    EXPECT_EQ(AlphaAt(hand, 36, 1), 0);
}

TEST_F(Pictures, CardsKeepAlphaWhereAskedAndJpegsAreOpaque) {
    auto panel = Load(output_->Path() / "data/panel.png");
    ASSERT_TRUE(panel);
    EXPECT_EQ(AlphaAt(panel, 0, 0), 0) << "rounded corner";
    EXPECT_EQ(AlphaAt(panel, 100, 90), 0) << "see-through band";
    EXPECT_EQ(AlphaAt(panel, 100, 130), 255);

    auto logo = Load(output_->Path() / "data/Art/logo.jpg");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->w, 320);
    EXPECT_EQ(logo->h, 240);
    // A JPEG carries no alpha, so after conversion every pixel's alpha is 255.
    EXPECT_EQ(AlphaAt(logo, 0, 0), 255);
}

TEST_F(Pictures, SameSourcesGiveTheSameBytes) {
    TempFolder again;
    // A second build into a fresh folder must match the first one byte for byte.
    content::BuildContent(Options(again.Path()));
    int compared = 0;
    for (const auto& file : fs::recursive_directory_iterator(output_->Path())) {
        if (!file.is_regular_file()) continue;
        auto relative = fs::relative(file.path(), output_->Path());
        EXPECT_EQ(ReadFile(file.path()), ReadFile(again.Path() / relative)) << relative;
        ++compared;
    }
    // Only the four built entries leave files, so the failed ones wrote nothing.
    EXPECT_EQ(compared, 4);
}

}  // namespace
