// progress.save: whatever the bytes, reading either takes the file or refuses it with a reason;
// a file taken is written back to bytes that read again to the same profile. (Not always to the
// bytes it came from: two hidden-object lists of one name read as one.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "world/profile.h"
#include "world/progress_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    TProfile profile("fuzz");
    std::string error;
    TProgressLayout layout;
    const TProgressReadResult result = DecodeProgress(bytes, profile, true, error, &layout);
    if (result != TProgressReadResult::Loaded) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (layout.end > size) std::abort();
    const std::vector<uint8_t> written = EncodeProgress(profile);
    TProfile again("fuzz");
    if (DecodeProgress(written, again, true, error) != TProgressReadResult::Loaded) std::abort();
    if (EncodeProgress(again) != written) std::abort();
    return 0;
}
