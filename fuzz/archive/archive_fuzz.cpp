// Archive directory and entries: any bytes must be refused or read within bounds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/archive/pak_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumora::TPakReader reader;
    std::string error;
    std::vector<uint8_t> bytes(data, data + size);
    if (!reader.OpenMemory(std::move(bytes), "7", error)) return 0;
    std::vector<uint8_t> entry;
    for (const lumora::TPakEntry& item : reader.Entries()) {
        reader.ReadEntry(item, entry, error);
        reader.Find(item.FileName);
    }
    return 0;
}
