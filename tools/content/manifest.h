#pragma once
// The sample content's manifest: every data name the sample game provides and how it is made.
// It is a JSON file (comments allowed) of the form
//   { "entries": [ { "name": "data\\black.jpg", "make": "picture", ...maker fields... }, ... ] }
// Makers: picture, sound (see pictures.h, sounds.h), labels (UTF-8 source "from" to UTF-16),
// copy (the file "from" as it stands), font (a DejaVu file "from"), font-licence, and level
// (a screen set described as JSON in "from", built by `lumora-tool level build`) and particles
// (particle definitions as JSON in "from", the form `lumora-tool particles dump` prints).
// The reader checks the shape shared by all entries; each maker checks its own fields.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace content {

struct ManifestEntry {
    std::string name;       // the data name, exactly as the engine asks for it
    std::string make;       // which maker produces it
    nlohmann::json fields;  // the whole entry, for the maker's own fields
};

struct Manifest {
    std::vector<ManifestEntry> entries;
};

// The makers the build knows; an entry naming another is an error.
bool IsKnownMaker(std::string_view make);

// Reads a manifest. Every problem found is appended to `errors` (one line each, naming the
// entry); the result holds the entries that were sound. The manifest is usable only when
// `errors` stayed empty.
Manifest ParseManifest(std::string_view text, std::vector<std::string>& errors);

}  // namespace content
