// lumora-tool particles: dump a particle definition file as JSON and build one from JSON. The
// JSON keys are the definition's fields (tools/particles_json.md); a file dumped and built again
// is the same bytes.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "toolkit/particles/particle_file.h"
#include "toolkit/particles/particle_json.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

// CLI11 does not print a RuntimeError's text, so the message goes to stderr first.
[[noreturn]] void Fail(const std::string& message) {
    // Prefixing the tool and command name lets the message be told apart from other stderr output.
    std::cerr << "lumora-tool particles: " << message << "\n";
    // The exit code is 1 for every failure reported through Fail.
    throw CLI::RuntimeError(1);
}

// Binary mode hands the bytes over unchanged. A file that cannot be opened ends the command
// through Fail instead of returning an empty buffer.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Dump(const fs::path& file, const fs::path& out) {
    TParticleFileContents contents;
    std::string error;
    // Fail never returns, so the two failing cases need no break. Only None leaves the switch and
    // goes on to the JSON.
    switch (DecodeParticleFile(ReadBytes(file), contents, error)) {
        case TParticleFileError::InvalidFormat:
            // The version in the message is whatever DecodeParticleFile left in
            // contents.m_Version, next to the one this tool reads.
            Fail(file.string() + ": version " + std::to_string(contents.m_Version) +
                 " is not a particle definition file of version " +
                 std::to_string(PARTICLE_FILE_VERSION));
        case TParticleFileError::Refused:
            Fail(file.string() + ": " + error);
        case TParticleFileError::None:
            break;
    }
    const std::string json = ParticleFileToJson(contents);
    // Without -o the path stays empty, so the JSON goes to stdout with nothing added after it.
    if (out.empty()) {
        std::cout << json;
        return;
    }
    // Truncating means a shorter JSON replaces the whole old file. The good() check after writing
    // also catches an open that failed, because the write then fails too.
    std::ofstream stream(out, std::ios::binary | std::ios::trunc);
    stream << json;
    if (!stream.good()) Fail("cannot write " + out.string());
}

void Build(const fs::path& json, const fs::path& out) {
    // The JSON is read as raw bytes and viewed as characters in place, with no copy.
    const std::vector<uint8_t> text = ReadBytes(json);
    TParticleFileContents contents;
    std::string error;
    if (!ParticleFileFromJson(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), contents,
            error))
        Fail(json.string() + ": " + error);
    // Encoding happens only after the JSON parsed, so a bad source never touches the target.
    const std::vector<uint8_t> bytes = EncodeParticleFile(contents);
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    const fs::path temporary = out.string() + ".part";
    {
        // The stream lives in its own block so it is closed and flushed before the rename moves
        // the file.
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        if (!stream.good()) Fail("cannot write " + temporary.string());
    }
    std::error_code failure;
    // The error_code form reports a failed rename through Fail instead of throwing a filesystem
    // exception.
    fs::rename(temporary, out, failure);
    if (failure) Fail("cannot write " + out.string() + ": " + failure.message());
    std::cout << "particles: " << contents.m_Emitters.size() << " emitter(s) written to "
              << out.string() << "\n";
}

}  // namespace

void AddParticlesCommand(CLI::App& app) {
    auto* command = app.add_subcommand("particles", "particle emitter definition files");
    // Exactly one of dump or build must follow "particles".
    command->require_subcommand(1);

    // The parsed values live in shared storage that the callbacks capture by value, so they
    // outlive this function and hold what CLI11 parsed when the callback runs.
    auto dumpFile = std::make_shared<fs::path>();
    auto dumpOut = std::make_shared<fs::path>();
    auto* dump =
        command->add_subcommand("dump", "print a particle definition file (version 5) as JSON");
    dump->add_option("FILE", *dumpFile, "the definition file")->required();
    dump->add_option("-o,--output", *dumpOut, "write the JSON to this file instead of stdout");
    // The callback runs after CLI11 has parsed and filled both paths.
    dump->callback([dumpFile, dumpOut] { Dump(*dumpFile, *dumpOut); });

    auto buildJson = std::make_shared<fs::path>();
    auto buildOut = std::make_shared<fs::path>();
    auto* build = command->add_subcommand(
        "build", "write a particle definition file from its JSON form (as dump prints it)");
    build->add_option("JSON", *buildJson, "the JSON source")->required();
    build->add_option("OUT", *buildOut, "the definition file to write")->required();
    build->callback([buildJson, buildOut] { Build(*buildJson, *buildOut); });
}
