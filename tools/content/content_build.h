#pragma once
// Builds the sample game's data folder from content/: reads content/manifest.json and makes
// every data name it lists under the output folder (the application folder that holds `data`
// and `data_i18n`).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace content {

struct BuildOptions {
    std::filesystem::path sourceDir;  // content/
    std::filesystem::path outputDir;  // e.g. build/data
    std::filesystem::path fontDir = "/usr/share/fonts/truetype/dejavu";
    std::filesystem::path fontLicence = "/usr/share/doc/fonts-dejavu-core/copyright";
    std::string captionFont = "DejaVuSans-Bold.ttf";  // in fontDir, for text on pictures
    // Builds a screen-set file from its JSON description; throws std::runtime_error on failure.
    // Without one, "level" entries are reported as errors.
    std::function<void(const std::filesystem::path& json, const std::filesystem::path& out)>
        buildLevel;
    // Builds a particle definition file from its JSON form, the same way; without one,
    // "particles" entries are reported as errors.
    std::function<void(const std::filesystem::path& json, const std::filesystem::path& out)>
        buildParticles;
};

struct BuildReport {
    int made = 0;
    std::vector<std::string> errors;  // one line each, naming the data name
};

// Makes every manifest entry; an entry that fails is reported and the others still run.
BuildReport BuildContent(const BuildOptions& options);

// A file named by a manifest's "from" field: relative to the content folder and inside it.
// Throws std::runtime_error for an absolute path, a ".." component or a missing file.
std::filesystem::path SourceFile(const std::filesystem::path& sourceDir, const std::string& from);

}  // namespace content
