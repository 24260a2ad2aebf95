// lumora-tool content: builds the sample game's data folder from the sources in content/.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "toolkit/particles/particle_file.h"
#include "toolkit/particles/particle_json.h"
#include "tools/commands.h"
#include "tools/content/content_build.h"
#include "tools/content/run_program.h"

namespace {

// Screen sets are built by this same program's `level build`, in a child process so that a
// failure in one cannot leave state behind in the next.
void BuildLevelWithThisTool(const std::filesystem::path& json, const std::filesystem::path& out) {
    // On Linux /proc/self/exe links to the running executable, so the child is this same binary;
    // read_symlink reports failure through `error` instead of throwing.
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot find lumora-tool itself: " + error.message());
    // Any non-zero result counts as failure, including -1 for a child that could not start or did
    // not exit normally.
    if (content::RunProgram(self, {"level", "build", json.string(), out.string()}) != 0)
        throw std::runtime_error("lumora-tool level build failed for " + json.string());
}

// Particle definitions are pure data: built in this process from their JSON form.
void BuildParticles(const std::filesystem::path& json, const std::filesystem::path& out) {
    std::ifstream in(json, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    TParticleFileContents contents;
    std::string error;
    // A file that failed to open gives empty text and fails this check; when the error text is
    // empty, the message says "cannot read".
    if (!in || !ParticleFileFromJson(text, contents, error))
        throw std::runtime_error(json.string() + ": " + (error.empty() ? "cannot read" : error));
    const std::vector<uint8_t> bytes = EncodeParticleFile(contents);
    std::ofstream stream(out, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    // Checked once, after the single write, which covers both a failed open and a failed write.
    if (!stream.good()) throw std::runtime_error("cannot write " + out.string());
}

// Takes the options by value, so the builders are set on a copy and the parsed options stay as
// they were.
void RunBuild(content::BuildOptions options) {
    options.buildLevel = BuildLevelWithThisTool;
    options.buildParticles = BuildParticles;
    content::BuildReport report = content::BuildContent(options);
    for (const auto& error : report.errors) std::cerr << "content: " << error << '\n';
    // Every error is printed before the command fails with exit code 1.
    if (!report.errors.empty())
        throw CLI::RuntimeError(
            "lumora-tool content build: " + std::to_string(report.errors.size()) + " error(s)", 1);
    std::cout << "content: " << report.made << " data files made in " << options.outputDir.string()
              << '\n';
}

}  // namespace

void AddContentCommand(CLI::App& app) {
    auto* command = app.add_subcommand("content", "build the sample game content");
    command->require_subcommand(1);

    // Held in a shared_ptr so that the callback, which outlives this function, shares the values
    // that parsing fills in.
    auto options = std::make_shared<content::BuildOptions>();
    auto* build = command->add_subcommand(
        "build", "make every data name listed in SRC_DIR/manifest.json under OUT_DIR");
    build->add_option("SRC_DIR", options->sourceDir, "the content sources (content/)")
        ->required()
        ->check(CLI::ExistingDirectory);
    build->add_option("OUT_DIR", options->outputDir, "the application folder to fill")->required();
    build->add_option("--font-dir", options->fontDir, "folder of the DejaVu fonts")
        ->capture_default_str();
    build->add_option("--font-licence", options->fontLicence, "the DejaVu licence file")
        ->capture_default_str();
    build->callback([options] { RunBuild(*options); });
}
