/*
 * Makes the output files listed in a content manifest. The manifest is parsed first, and any parse
 * or read error stops the build before anything is made. Each entry's data name is turned into a
 * path under outputDir, its parent directories are created, and MakeEntry picks a maker from the
 * entry's "make" string. One image library scope and one TextPainter serve every entry. An
 * exception from one entry becomes a report line prefixed with its name, and the loop goes on to
 * the next entry.
 */
#include "tools/content/content_build.h"

#include <SDL2/SDL_image.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/content/data_name.h"
#include "tools/content/fields.h"
#include "tools/content/labels_source.h"
#include "tools/content/manifest.h"
#include "tools/content/pictures.h"
#include "tools/content/sounds.h"
#include "tools/content/text_painter.h"

namespace content {

namespace fs = std::filesystem;

namespace {

// Keeps the image library's codecs loaded for the length of a build.
class ImageLibrary {
  public:
    // Starts PNG and JPEG support, and the destructor ends it.
    ImageLibrary() { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    ~ImageLibrary() { IMG_Quit(); }
    // Copying is deleted so that each IMG_Init is paired with exactly one IMG_Quit.
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;
};

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Only a failure to open is reported. The file is read in binary, whole, into memory.
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // Checks the open, the write and the flush. trunc replaces any existing file.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

void CopyWhole(const fs::path& from, const fs::path& to) {
    WriteWhole(to, ReadWhole(from));
}

void MakeLabels(const ManifestEntry& entry, const fs::path& sourceDir, const fs::path& target) {
    std::vector<std::string> errors;
    // Reads the source named by "from" and converts it, collecting errors into the list.
    std::string utf16 = ConvertLabelSource(
        ReadWhole(SourceFile(sourceDir, StringField(entry.fields, "from"))), errors);
    if (!errors.empty()) {
        std::string all;
        // Joins every error into one message, e.g. "a; b", and nothing is written when there is
        // any error.
        for (const auto& error : errors) all += (all.empty() ? "" : "; ") + error;
        throw std::runtime_error(all);
    }
    WriteWhole(target, utf16);
}

// A font file is named by its bare file name inside the font folder.
fs::path FontFile(const fs::path& fontDir, const std::string& name) {
    // Rejects names that are empty, contain a slash or backslash, or are "." or "..", so the file
    // always comes from fontDir itself.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
        name == "..")
        throw std::runtime_error("field \"from\" must be a font file name");
    fs::path file = fontDir / name;
    if (!fs::is_regular_file(file)) throw std::runtime_error("font not found: " + file.string());
    return file;
}

void MakeEntry(const ManifestEntry& entry, const BuildOptions& options, TextPainter& text,
               const fs::path& target) {
    // Selects the maker by exact string. Every failure here throws and is recorded against the
    // entry.
    if (entry.make == "picture") {
        MakePicture(entry, text, target);
    } else if (entry.make == "sound") {
        MakeSound(entry.fields, target);
    } else if (entry.make == "labels") {
        MakeLabels(entry, options.sourceDir, target);
    } else if (entry.make == "copy") {
        CopyWhole(SourceFile(options.sourceDir, StringField(entry.fields, "from")), target);
    } else if (entry.make == "font") {
        CopyWhole(FontFile(options.fontDir, StringField(entry.fields, "from")), target);
    } else if (entry.make == "level") {
        // A missing builder callback is reported as this entry's error rather than stopping the
        // build.
        if (!options.buildLevel) throw std::runtime_error("no screen-set builder available");
        options.buildLevel(SourceFile(options.sourceDir, StringField(entry.fields, "from")),
                           target);
    } else if (entry.make == "particles") {
        if (!options.buildParticles)
            throw std::runtime_error("no particle definition builder available");
        options.buildParticles(SourceFile(options.sourceDir, StringField(entry.fields, "from")),
                               target);
    } else if (entry.make == "font-licence") {
        // Copies the fixed licence file from the options. No manifest field is read.
        CopyWhole(options.fontLicence, target);
    } else {
        throw std::runtime_error("unknown maker \"" + entry.make + "\"");
    }
}

}  // namespace

fs::path SourceFile(const fs::path& sourceDir, const std::string& from) {
    fs::path relative(from);
    // Rejects an empty or absolute "from".
    if (from.empty() || relative.is_absolute())
        throw std::runtime_error("field \"from\" must be a path inside the content folder");
    // Checks every path component, so even "a/../b" is rejected.
    for (const auto& part : relative)
        if (part == "..") throw std::runtime_error("field \"from\" must not contain \"..\"");
    fs::path file = sourceDir / relative;
    // The path must name an existing regular file.
    if (!fs::is_regular_file(file)) throw std::runtime_error("source not found: " + file.string());
    return file;
}

BuildReport BuildContent(const BuildOptions& options) {
    BuildReport report;
    Manifest manifest;
    try {
        // A read failure throws and parse problems are appended to the report. In both cases the
        // build returns before any entry is made.
        manifest = ParseManifest(ReadWhole(options.sourceDir / "manifest.json"), report.errors);
    } catch (const std::exception& failure) {
        report.errors.push_back(failure.what());
    }
    if (!report.errors.empty()) return report;

    // Started only after the manifest parses, and kept until the function returns.
    ImageLibrary images;
    // Built outside the per-entry try, so an exception from it leaves BuildContent instead of
    // going into the report.
    TextPainter text(options.fontDir / options.captionFont);
    for (const auto& entry : manifest.entries) {
        try {
            fs::path target = options.outputDir / *DataNameToPath(entry.name);
            // The maker writes straight to target, so its folder must exist first.
            fs::create_directories(target.parent_path());
            MakeEntry(entry, options, text, target);
            // Counts only entries whose maker returned without throwing.
            ++report.made;
        } catch (const std::exception& failure) {
            report.errors.push_back(entry.name + ": " + failure.what());
        }
    }
    return report;
}

}  // namespace content
