// Reads arbitrary bytes as a collision hierarchy record; whatever is accepted must write back
// to a record that reads again to the same bytes, and must answer hit tests without faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "toolkit/collision/bounding_hierarchy.h"
#include "toolkit/core/byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lumora::TByteReader reader(std::span(data, size));
    auto hierarchy = TBoundingHierarchy::CreateDecode(reader, "fuzz", true);
    if (!hierarchy) return 0;
    if (reader.Position() > size) std::abort();

    lumora::TByteWriter writer;
    hierarchy->Encode(writer);
    lumora::TByteReader again(writer.Data());
    auto reread = TBoundingHierarchy::CreateDecode(again, "", true);
    if (!reread) std::abort();
    lumora::TByteWriter second;
    reread->Encode(second);
    if (second.Data() != writer.Data()) std::abort();

    hierarchy->UpdateBoundingVolumes(IDENTITY_MATRIX, IDENTITY_MATRIX);
    reread->UpdateBoundingVolumes(IDENTITY_MATRIX, IDENTITY_MATRIX);
    (void)hierarchy->Intersect(10, 10, 0);
    (void)hierarchy->Intersect(*reread);
    return 0;
}
