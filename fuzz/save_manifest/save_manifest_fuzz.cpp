// The manifest that ties a save's files together: whatever the text, it is either refused or
// read as a manifest of plain file names that writes back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "world/save_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TSaveManifest manifest;
    std::string error;
    if (!DecodeManifest(text, manifest, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const TManifestEntry& entry : manifest.files) {
        if (entry.file.empty() || entry.file.find('/') != std::string::npos || entry.file == "..") {
            std::abort();
        }
    }
    if (manifest.Find(PROGRESS_FILE) == nullptr) std::abort();
    TSaveManifest again;
    if (!DecodeManifest(EncodeManifest(manifest), again, error)) std::abort();
    if (EncodeManifest(again) != EncodeManifest(manifest)) std::abort();
    return 0;
}
