// Builds the real sample content and checks it against what the engine loads: every name it
// asks for at start-up exists, with the size and alpha it relies on.

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "toolkit/particles/particle_emitter.h"
#include "toolkit/particles/particle_file.h"
#include "tools/content/content_build.h"
#include "tools/content/data_name.h"
#include "tools/content/run_program.h"

namespace {

namespace fs = std::filesystem;

class SampleContent : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        output_ = std::make_unique<TempFolder>();
        content::BuildOptions options;
        options.sourceDir = fs::path(LUMORA_SOURCE_DIR) / "content";
        options.outputDir = output_->Path();
        options.buildLevel = [](const fs::path& json, const fs::path& out) {
            if (content::RunProgram(LUMORA_TOOL, {"level", "build", json.string(), out.string()}))
                throw std::runtime_error("level build failed for " + json.string());
        };
        options.buildParticles = [](const fs::path& json, const fs::path& out) {
            if (content::RunProgram(LUMORA_TOOL,
                                    {"particles", "build", json.string(), out.string()}))
                throw std::runtime_error("particles build failed for " + json.string());
        };
        report_ = content::BuildContent(options);
    }
    static void TearDownTestSuite() { output_.reset(); }

    static fs::path File(const char* dataName) {
        return output_->Path() / *content::DataNameToPath(dataName);
    }

    static std::unique_ptr<TempFolder> output_;
    static content::BuildReport report_;
};
std::unique_ptr<TempFolder> SampleContent::output_;
content::BuildReport SampleContent::report_;

TEST_F(SampleContent, BuildsWithoutErrors) {
    for (const auto& error : report_.errors) ADD_FAILURE() << error;
    EXPECT_GT(report_.made, 0);
}

// The emitter types of every particle file the sample ships.
std::set<std::string> ParticleTypes(const std::function<fs::path(const char*)>& file) {
    std::set<std::string> types;
    for (const char* name : {"data\\particles\\Interface.dat", "data\\particles\\Farm.dat",
                             "data\\particles\\Meadow.dat"}) {
        std::ifstream in(file(name), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        TParticleFileContents contents;
        std::string error;
        if (DecodeParticleFile(bytes, contents, error) != TParticleFileError::None) {
            ADD_FAILURE() << name << ": " << error;
            continue;
        }
        for (const auto& emitter : contents.m_Emitters) types.insert(emitter->m_EmitterType);
    }
    return types;
}

TEST_F(SampleContent, ParticleFilesHoldTheEffectsTheGameAsksFor) {
    std::set<std::string> types;
    for (const char* name : {"data\\particles\\Interface.dat", "data\\particles\\Farm.dat",
                             "data\\particles\\Meadow.dat"}) {
        std::ifstream in(File(name), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        TParticleFileContents contents;
        std::string error;
        ASSERT_EQ(DecodeParticleFile(bytes, contents, error), TParticleFileError::None) << error;
        for (const auto& emitter : contents.m_Emitters) {
            types.insert(emitter->m_EmitterType);
            EXPECT_TRUE(fs::is_regular_file(File(emitter->m_SpritePath.c_str())))
                << emitter->m_SpritePath;
        }
    }
    for (const char* type :
         {"flyingItemTrail", "UI_Hint_vudezuvi_press", "UI_Objective_reveal_point", "Skip",
          "VignetteSparkle", "dfCorrectSolutionEnergy", "LanternGlow", "KeyGlint", "BarnDoorDust"})
        EXPECT_TRUE(types.count(type)) << type;
}

TEST_F(SampleContent, ProvidesThePicturesTheEngineLoadsAtTheirSizes) {
    struct Expected {
        const char* name;
        int width, height;  // 0: any size
        bool alpha;         // needs a see-through part
    };
    const Expected pictures[] = {
        {"data\\Art\\Orvane.jpg", 1024, 768, false},
        {"data\\Art\\Orvane_studios.jpg", 1024, 768, false},
        {"data\\cursors\\loading.png", 0, 0, true},
        {"data_i18n\\Art\\UI\\pause\\Paused_BG.png", 0, 0, false},
        {"data_i18n\\Art\\UI\\title\\background.jpg", 1024, 768, false},
        {"data\\black.jpg", 0, 0, false},
        {"data\\white.jpg", 0, 0, false},
        {"data\\line.png", 0, 0, false},
        {"data\\photoFlash.png", 0, 0, true},
        {"icon.png", 0, 0, false},
        // The cursor table: the engine builds system cursors at exactly these sizes.
        {"data\\cursors\\Pointer.png", 26, 35, true},
        {"data\\cursors\\talk\\0.png", 64, 64, true},
        {"data\\cursors\\talk\\3.png", 64, 64, true},
        {"data\\cursors\\left\\0.png", 65, 27, true},
        {"data\\cursors\\right\\0.png", 65, 27, true},
        {"data\\cursors\\up\\0.png", 27, 65, true},
        {"data\\cursors\\down\\0.png", 27, 65, true},
        {"data\\cursors\\vignette\\0.png", 45, 45, true},
        {"data\\cursors\\upright\\0.png", 51, 46, true},
        {"data\\cursors\\downright\\0.png", 51, 46, true},
        {"data\\cursors\\downleft\\0.png", 51, 46, true},
        {"data\\cursors\\upleft\\0.png", 51, 46, true},
        {"data\\cursors\\in\\0.png", 59, 29, true},
        {"data\\cursors\\out\\0.png", 86, 25, true},
        {"data\\cursors\\puzzle\\0.png", 32, 38, true},
        {"data\\cursors\\hand\\0.png", 38, 41, true},
        {"data_i18n\\cursors\\exitpainting\\0.png", 106, 44, true},
        {"data_i18n\\Art\\Loading_Screens\\Loading_Farm.png", 0, 0, true},
        {"data_i18n\\Art\\Loading_Screens\\Loading DeepForest.png", 0, 0, true},
        {"data_i18n\\Art\\Loading_Screens\\Rooftop.png", 0, 0, true},
    };
    for (const auto& expected : pictures) {
        SCOPED_TRACE(expected.name);
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> picture(
            IMG_Load(File(expected.name).c_str()), SDL_FreeSurface);
        ASSERT_TRUE(picture) << IMG_GetError();
        if (expected.width != 0) {
            EXPECT_EQ(picture->w, expected.width);
            EXPECT_EQ(picture->h, expected.height);
        }
        // An opaque picture of exactly 1024 x 1024 would be loaded fully transparent.
        EXPECT_FALSE(picture->w == 1024 && picture->h == 1024 && !picture->format->Amask);
        if (expected.alpha) {
            EXPECT_NE(picture->format->Amask, 0u);
        }
    }
}

TEST_F(SampleContent, LabelsAreUtf16WithTheTitle) {
    std::string labels = ReadFile(File("data_i18n\\labels.txt"));
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.substr(0, 2), "\xFF\xFE");
    std::string title = "WINDOW_TITLE=";
    std::string wide;
    for (char c : title) wide += std::string{c, '\0'};
    EXPECT_NE(labels.find(wide), std::string::npos);
}

TEST_F(SampleContent, FontsOpenUnderTheNamesTheEngineAsksFor) {
    ASSERT_EQ(TTF_Init(), 0);
    for (const char* name : {"data\\font\\KozGoPro-Heavy.ttf", "data\\font\\DejaVuSans.ttf"}) {
        TTF_Font* font = TTF_OpenFont(File(name).c_str(), 12);
        EXPECT_NE(font, nullptr) << name;
        if (font) TTF_CloseFont(font);
    }
    TTF_Quit();
    EXPECT_TRUE(fs::is_regular_file(File("data\\font\\FontSettings.ini")));
    EXPECT_GT(fs::file_size(File("data\\font\\DejaVu-LICENSE.txt")), 0u);
}

// What the item scripts name by text is only found when they run: every data file they play or
// load and every emitter type they create must be in the built data.
TEST_F(SampleContent, ScriptsNameOnlyDataAndEmittersThatExist) {
    const std::set<std::string> types = ParticleTypes([](const char* name) { return File(name); });
    const std::regex dataName(R"('((data|data_i18n)\\[^']+)')", std::regex::icase);
    const std::regex emitter(R"(CreateEmitter\('[^']*',\s*'([^']*)')", std::regex::icase);
    int scripts = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(LUMORA_SOURCE_DIR) / "content" / "levels")) {
        if (entry.path().extension() != ".pas") continue;
        ++scripts;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (std::sregex_iterator m(text.begin(), text.end(), dataName), end; m != end; ++m) {
            const std::string name = (*m)[1];
            EXPECT_TRUE(fs::is_regular_file(File(name.c_str())))
                << entry.path().filename() << " names " << name;
        }
        for (std::sregex_iterator m(text.begin(), text.end(), emitter), end; m != end; ++m) {
            EXPECT_TRUE(types.count((*m)[1])) << entry.path().filename() << " creates " << (*m)[1];
        }
    }
    EXPECT_GT(scripts, 20);
}

TEST_F(SampleContent, HasTheWorldFilesANewGameReads) {
    EXPECT_TRUE(fs::is_regular_file(File("data\\WorldDefinition.ini")));
    // New games start at level 9; the hidden-object lists are read from level 0 up to the
    // first missing file, so every level file before it must exist.
    EXPECT_GT(fs::file_size(File("data\\levels\\Farm.level")), 0u);
    EXPECT_GT(fs::file_size(File("data\\levels\\Meadow.level")), 0u);
    for (int level = 0; level <= 9; ++level) {
        std::string name = "data\\levels\\level" + std::to_string(level) + ".ini";
        EXPECT_TRUE(fs::is_regular_file(File(name.c_str()))) << name;
    }
}

// The same frames whether the game reads the loose folders or the archive alone.
TEST_F(SampleContent, LooseFoldersAndArchiveShowTheSameFrames) {
    TempFolder packed, shots;
    ASSERT_EQ(
        content::RunProgram(LUMORA_TOOL, {"pak", "create", (packed.Path() / "data.pak").string(),
                                          output_->Path().string()}),
        0);
    auto run = [&](const fs::path& data, const std::string& tag) {
        std::vector<std::string> arguments = {
            "--headless", "--data", data.string(), "--fixed-step", "20", "--frames", "90"};
        for (int frame : {10, 60, 89}) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" +
                                (shots.Path() / (tag + std::to_string(frame) + ".png")).string());
        }
        return content::RunProgram(LUMORA_GAME, arguments);
    };
    ASSERT_EQ(run(output_->Path(), "loose"), 0);
    ASSERT_EQ(run(packed.Path(), "pak"), 0);
    for (int frame : {10, 60, 89}) {
        std::string loose = ReadFile(shots.Path() / ("loose" + std::to_string(frame) + ".png"));
        EXPECT_FALSE(loose.empty()) << "frame " << frame;
        EXPECT_EQ(loose, ReadFile(shots.Path() / ("pak" + std::to_string(frame) + ".png")))
            << "frame " << frame;
    }
}

// With the system cursor hidden (the default), the game paints the pointer on the title itself:
// after a scripted move the pointer's opaque pixels stand at the mouse in the screenshot.
TEST_F(SampleContent, PointerShowsOnTheTitleAfterAScriptedMove) {
    TempFolder shots;
    const fs::path input = shots.Path() / "input.txt";
    const fs::path title = shots.Path() / "title.png";
    // A quarter of the picture each way: exact in binary, so no pixel is lost to rounding.
    std::ofstream(input) << "370 move 256 192\n";
    ASSERT_EQ(
        content::RunProgram(LUMORA_GAME, {"--headless", "--data", output_->Path().string(),
                                          "--fixed-step", "20", "--frames", "400", "--input",
                                          input.string(), "--screenshot", "399:" + title.string()}),
        0);
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    auto load = [](const fs::path& path) {
        SurfacePtr loaded(IMG_Load(path.c_str()), SDL_FreeSurface);
        if (!loaded) return SurfacePtr(nullptr, SDL_FreeSurface);
        return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0),
                          SDL_FreeSurface);
    };
    SurfacePtr shot = load(title);
    SurfacePtr pointer = load(File("data\\cursors\\Pointer.png"));
    ASSERT_TRUE(shot && pointer);
    ASSERT_EQ(shot->w, 1024);  // the default window: one screen pixel per picture pixel
    auto at = [](const SDL_Surface& s, int x, int y) {
        return static_cast<const uint8_t*>(s.pixels) + y * s.pitch + x * 4;
    };
    int opaque = 0;
    int matching = 0;
    for (int y = 0; y < pointer->h; ++y) {
        for (int x = 0; x < pointer->w; ++x) {
            const uint8_t* p = at(*pointer, x, y);
            if (p[3] != 255) continue;
            ++opaque;
            const uint8_t* q = at(*shot, 256 + x, 192 + y);
            if (std::abs(p[0] - q[0]) <= 2 && std::abs(p[1] - q[1]) <= 2 &&
                std::abs(p[2] - q[2]) <= 2)
                ++matching;
        }
    }
    ASSERT_GT(opaque, 20);
    EXPECT_EQ(matching, opaque);
}

// A player's way through the sample in one headless run at a fixed step: the title, the farm,
// into the barn and out, through the meadow gate to the other screen set, over to its pond and
// back, and home to the farm, where the barn's vase shows the flower picked in the meadow. The
// checks read the log (the screen sets loaded, the items clicked, what the scripts said), in
// order; the screenshots are left in the build folder for a person to look at.
TEST_F(SampleContent, APlayerWalksFromTheTitleThroughBothScreenSetsAndBack) {
    const fs::path shots = fs::path(LUMORA_BINARY_DIR) / "screen-flow";
    fs::remove_all(shots);
    fs::create_directories(shots);
    const fs::path input = shots / "input.txt";
    // Frames of 40 ms; clicks at the centres listed in content/README.md. How many frames the
    // start and each load take varies from run to run (they wait for the loading thread), so
    // every step clicks twice, ten frames apart: a door's second click falls in its own
    // transition and is ignored, the other items take a second click without harm.
    const std::pair<int, const char*> steps[] = {
        {320, "730 470"},  // the barn door: fade into the barn (1 s)
        {380, "512 500"},  // the vase, still empty
        {410, "512 714"},  // back to the farmyard (1 s)
        {470, "100 420"},  // the meadow gate: zoom (1 s), MEADOW loads and fades in (1 s)
        {580, "900 600"},  // to the pond (0.8 s)
        {630, "300 470"},  // the duck swims across
        {660, "130 600"},  // back to the meadow (0.8 s)
        {710, "390 560"},  // pick the flower
        {740, "110 470"},  // the gate home: AUNTS_FARM again (0.5 s out, 0.5 s in)
        {810, "730 470"},  // into the barn
        {870, "512 500"},  // the vase now holds the flower
    };
    {
        std::ofstream script(input);
        // Play on the title, which may come late on a busy machine; a click meant for it that
        // lands in the farmyard finds nothing there.
        script << "200 click 512 384\n230 click 512 384\n260 click 512 384\n";
        for (const auto& [frame, where] : steps) {
            script << frame << " click " << where << "\n" << frame + 10 << " click " << where << "\n";
        }
    }
    std::vector<std::string> arguments = {"--headless", "--data", output_->Path().string(),
                                          "--fixed-step", "40", "--frames", "910",
                                          "--input", input.string()};
    for (int frame = 100; frame <= 900; frame += 100) {
        arguments.push_back("--screenshot");
        arguments.push_back(std::to_string(frame) + ":" +
                            (shots / ("frame" + std::to_string(frame) + ".png")).string());
    }
    const char* home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(home, nullptr);
    // A new game: no profile saved by an earlier run to continue.
    fs::remove_all(fs::path(home) / "Orvane" / "Lumora" / "profile");
    ASSERT_EQ(content::RunProgram(LUMORA_GAME, arguments), 0);

    const std::string log = ReadFile(fs::path(home) / "Orvane" / "Lumora" / "lumora.log");
    const char* const expected[] = {
        "Launch Level AUNTS_FARM",    "Item clicked: barn_door",   "Item clicked: vase",
        "DebugLog: an empty vase",    "Item clicked: back_to_yard", "Item clicked: meadow_gate",
        "Launch Level MEADOW",        "DebugLog: meadow visit 1",  "Item clicked: to_pond",
        "Item clicked: duck",         "Item clicked: back_to_meadow", "Item clicked: flower",
        "Item clicked: gate_home",    "Launch Level AUNTS_FARM",   "Item clicked: barn_door",
        "Item clicked: vase",         "DebugLog: a flower from the meadow",
    };
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "after offset " << at << " no \"" << line
                                            << "\" in\n" << log;
        at = found + 1;
    }
    EXPECT_EQ(log.find("Error compiling"), std::string::npos) << log;
    EXPECT_EQ(log.find("[item="), std::string::npos) << log;  // a script's run-time error
    int written = 0;
    for (const auto& entry : fs::directory_iterator(shots)) written += entry.path().extension() == ".png";
    EXPECT_GE(written, 5);
}

// The title music is heard: with SDL's disk audio driver the run leaves what it played in a file.
TEST_F(SampleContent, TheTitleMusicIsHeardInAHeadlessRun) {
    TempFolder recording;
    const fs::path audio = recording.Path() / "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    const int status =
        content::RunProgram(LUMORA_GAME, {"--headless", "--data", output_->Path().string(),
                                          "--fixed-step", "20", "--frames", "500"});
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_EQ(status, 0);

    const std::string pcm = ReadFile(audio);
    ASSERT_GE(pcm.size(), 4u);
    int loudest = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(pcm[i]) |
                                                 static_cast<uint8_t>(pcm[i + 1]) << 8);
        loudest = std::max(loudest, std::abs(int{sample}));
    }
    EXPECT_GT(loudest, 100);

    const char* home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(home, nullptr);
    const std::string log = ReadFile(fs::path(home) / "Orvane" / "Lumora" / "lumora.log");
    EXPECT_NE(log.find("Sound engine started, audio driver disk"), std::string::npos) << log;
    EXPECT_NE(log.find("Initializing Sweetner Sounds"), std::string::npos);
    EXPECT_NE(
        log.find("Playing music data\\Music\\Final_Cuts\\625090609 Extended Intro re-cut.ogg"),
        std::string::npos);
}

}  // namespace

// The title's text sample, opened with T: the panel, the parchment page of the story and the
// story's dark letters stand where the title alone shows none of them.
TEST_F(SampleContent, TheTextSampleOpensOnTheTitleWithT) {
    TempFolder shots;
    const fs::path input = shots.Path() / "input.txt";
    const fs::path title = shots.Path() / "title.png";
    const fs::path sample = shots.Path() / "sample.png";
    std::ofstream(input) << "330 press t\n";
    ASSERT_EQ(content::RunProgram(LUMORA_GAME,
                                  {"--headless", "--data", output_->Path().string(),
                                   "--fixed-step", "20", "--frames", "460", "--input",
                                   input.string(), "--screenshot", "320:" + title.string(),
                                   "--screenshot", "459:" + sample.string()}),
              0);
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    auto load = [](const fs::path& path) {
        SurfacePtr loaded(IMG_Load(path.c_str()), SDL_FreeSurface);
        if (!loaded) return SurfacePtr(nullptr, SDL_FreeSurface);
        return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0),
                          SDL_FreeSurface);
    };
    // Parchment (light, warm) and ink (dark) pixels on the story's page.
    auto count = [](const SDL_Surface& s, bool ink) {
        int n = 0;
        for (int y = 150; y < 300; ++y) {
            for (int x = 570; x < 860; ++x) {
                const uint8_t* p = static_cast<const uint8_t*>(s.pixels) + y * s.pitch + x * 4;
                n += ink ? (p[0] < 90 && p[1] < 80 && p[2] < 70)
                         : (p[0] > 200 && p[1] > 185 && p[2] > 150 && p[0] > p[2]);
            }
        }
        return n;
    };
    SurfacePtr before = load(title);
    SurfacePtr after = load(sample);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(count(*before, false), 0);
    EXPECT_GT(count(*after, false), 20000);
    EXPECT_GT(count(*after, true), 500);  // the story has begun to appear
}
