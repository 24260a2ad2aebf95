#include "world/item_collision.h"

#include "toolkit/core/byte_stream.h"
#include "world/level_codec.h"

std::unique_ptr<TBoundingHierarchy> BuildBoundingHierarchy(const TStoredHierarchy& stored) {
    // The file encoding is the one format both sides agree on, so go through it.
    TLevelByteWriter out;
    EncodeHierarchy(stored, out);
    lumora::TByteReader reader(out.Buffer());
    return TBoundingHierarchy::CreateDecode(reader, stored.name.Str(), true);
}
