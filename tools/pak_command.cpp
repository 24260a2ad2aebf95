// lumora-tool pak: list, extract and build data archives.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/archive/packer.h"
#include "platform/archive/pak_format.h"
#include "tools/commands.h"

namespace {

namespace fs = std::filesystem;

// Fields filled by the `pak` subcommands; each subcommand uses only the ones it registers, and Key
// starts at the game's DEFAULT_CONTENT_KEY.
struct TPakOptions {
    std::string Archive;
    std::string Name;
    std::string Output;
    std::string Folder;
    std::string Key = DEFAULT_CONTENT_KEY;
};

// Prints the message with the tool's prefix, then leaves through CLI11 with exit code 1.
[[noreturn]] void Fail(const std::string& message) {
    std::cerr << "lumora-tool pak: " << message << "\n";
    throw CLI::RuntimeError(1);
}

void OpenArchive(lumora::TPakReader& reader, const TPakOptions& options) {
    std::string error;
    // Every command opens the archive with the same key field, so --key must match the key the
    // archive was written with.
    if (!reader.Open(options.Archive, options.Key, error)) {
        Fail(options.Archive + " refused: " + error);
    }
}

// The entry name of a data name typed by the user: backslashes, one leading "\".
std::string EntryName(std::string name) {
    // For example, "data/cursors/loading.png" becomes "\data\cursors\loading.png", and a name that
    // already starts with a backslash keeps its single leading backslash.
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    return name.starts_with('\\') ? name : "\\" + name;
}

void List(const TPakOptions& options) {
    lumora::TPakReader reader;
    OpenArchive(reader, options);
    for (const lumora::TPakEntry& entry : reader.Entries()) {
        std::string_view name = entry.FileName;
        // Shown without the leading backslash, in the form EntryName accepts back.
        if (name.starts_with('\\')) name.remove_prefix(1);
        std::cout << name << '\t' << entry.FileLength << '\n';
    }
}

void Extract(const TPakOptions& options) {
    lumora::TPakReader reader;
    OpenArchive(reader, options);
    const lumora::TPakEntry* entry = reader.Find(EntryName(options.Name));
    if (entry == nullptr) Fail("no entry " + options.Name + " in " + options.Archive);
    // The mode 0644 applies only when the file is created, and the umask can narrow it.
    int fd = ::open(options.Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create " + options.Output);
    std::string error;
    bool ok = reader.CopyEntryTo(*entry, fd, error);
    // close runs even after a failed copy, and a close failure also counts as a failed write.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(options.Output.c_str());
        Fail(error.empty() ? "cannot write " + options.Output : error);
    }
}

void Create(const TPakOptions& options) {
    std::error_code ignored;
    // A path that cannot be examined counts as not a folder, because the error is ignored.
    if (!fs::is_directory(options.Folder, ignored)) Fail(options.Folder + " is not a folder");
    std::vector<lumora::TPakSource> sources = lumora::CollectPakSources(options.Folder);
    std::string error;
    if (!lumora::WritePak(options.Archive, sources, options.Key, error)) Fail(error);
    std::cout << sources.size() << " entries written to " << options.Archive << '\n';
}

}  // namespace

void AddPakCommand(CLI::App& app) {
    auto options = std::make_shared<TPakOptions>();
    auto* pak = app.add_subcommand("pak", "Data archives (data.pak): list, extract, create");
    pak->require_subcommand(1);
    // Adds the same --key option to each subcommand; every copy writes the shared Key field.
    auto addKey = [options](CLI::App* command) {
        command->add_option("--key", options->Key, "Content key (default: the game's)");
    };

    auto* list = pak->add_subcommand("list", "One line per entry: data name, a tab, size in bytes");
    list->add_option("ARCHIVE", options->Archive, "Archive file")->required();
    addKey(list);
    list->callback([options] { List(*options); });

    auto* extract = pak->add_subcommand("extract", "Write one entry's bytes to a file");
    extract->add_option("ARCHIVE", options->Archive, "Archive file")->required();
    extract->add_option("NAME", options->Name, "Data name, for example data\\cursors\\loading.png")
        ->required();
    extract->add_option("OUT", options->Output, "File to write")->required();
    addKey(extract);
    extract->callback([options] { Extract(*options); });

    auto* create = pak->add_subcommand(
        "create", "Pack every file below FOLDER, named by its path relative to FOLDER");
    create->add_option("ARCHIVE", options->Archive, "Archive file to write")->required();
    create->add_option("FOLDER", options->Folder, "Folder holding data/, data_i18n/...")
        ->required();
    addKey(create);
    create->callback([options] { Create(*options); });
}
