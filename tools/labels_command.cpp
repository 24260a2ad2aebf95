// lumora-tool labels: shows what the game reads from a label file.

#include <fstream>
#include <iostream>
#include <iterator>

#include "base/labels.h"
#include "tools/commands.h"

// Registers `labels dump`, which reads a whole label file and prints each parsed label's key and
// text converted from UTF-16 to UTF-8.
void AddLabelsCommand(CLI::App& app) {
    // Shared with the callback so the parsed path is still there when the callback runs.
    auto file = std::make_shared<std::string>();
    auto* labels = app.add_subcommand("labels", "Label files (UTF-16 text)");
    labels->require_subcommand(1);
    auto* dump =
        labels->add_subcommand("dump", "One line per label: key, a tab, the text in UTF-8");
    dump->add_option("FILE", *file, "Label file")->required();
    dump->callback([file] {
        std::ifstream in(*file, std::ios::binary);
        if (!in) {
            std::cerr << "lumora-tool labels: cannot read " << *file << "\n";
            // The message goes to stderr first, because the exception carries only the exit code.
            throw CLI::RuntimeError(1);
        }
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        for (const TLabelLine& line : ParseLabels(bytes)) {
            std::cout << Utf16ToUtf8(line.Name) << '\t' << Utf16ToUtf8(line.Text) << '\n';
        }
    });
}
